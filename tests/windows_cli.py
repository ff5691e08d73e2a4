#!/usr/bin/env python3
"""leaftally-cli.exe under Wine, driven from the build machine: Unicode names,
paths past 260 characters, the CSV's line ends, the JSON report, the exit
codes, folders reached twice through links, hidden and system files, and the
same report for any number of workers.

Usage: windows_cli.py --wine WINE_RUN --prefix PREFIX --cli EXE --data DIR --host-cli PROGRAM

PROGRAM is this machine's own build of the command line: --exact must count
every sample as it does.
"""

import argparse
import csv
import io
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

ARGS = None


def windows_path(path):
    """The build machine's absolute path as Wine's drive Z: shows it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def run(*arguments, timeout=120):
    """Runs the command line with ARGUMENTS; returns (status, stdout bytes, stderr text)."""
    command = [ARGS.wine, "--prefix", ARGS.prefix, ARGS.cli, *arguments]
    done = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)
    return done.returncode, done.stdout, done.stderr.decode("utf-8", "replace")


def run_with_input(data, *arguments, timeout=120):
    """Runs the command line with DATA on its stdin; returns (status, stdout bytes, stderr text)."""
    command = [ARGS.wine, "--prefix", ARGS.prefix, ARGS.cli, *arguments]
    done = subprocess.run(command, input=data, capture_output=True, timeout=timeout)
    return done.returncode, done.stdout, done.stderr.decode("utf-8", "replace")


def run_host(data, *arguments, timeout=120):
    """The same with this machine's own build."""
    done = subprocess.run([ARGS.host_cli, *arguments], input=data, capture_output=True,
                          timeout=timeout)
    return done.returncode, done.stdout, done.stderr.decode("utf-8", "replace")


def run_to(stdout, *arguments, timeout=120):
    """Runs the command line with its stdout on the open file STDOUT; returns (status, stderr text)."""
    command = [ARGS.wine, "--prefix", ARGS.prefix, ARGS.cli, *arguments]
    done = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=stdout, stderr=subprocess.PIPE,
                          timeout=timeout)
    return done.returncode, done.stderr.decode("utf-8", "replace")


def parse_csv_strictly(text):
    """Rows of TEXT read by the letter of RFC 4180: every record ends in CRLF,
    a quote inside a field is doubled and only stands in a quoted field.
    Raises ValueError at the first departure."""
    rows, row, i = [], [], 0
    while i < len(text):
        field = ""
        if text[i] == '"':
            i += 1
            while True:
                if i >= len(text):
                    raise ValueError("a quoted field runs to the end")
                if text[i] == '"':
                    if text[i + 1:i + 2] == '"':
                        field += '"'
                        i += 2
                        continue
                    i += 1
                    break
                field += text[i]
                i += 1
        else:
            while i < len(text) and text[i] != "," and not text.startswith("\r\n", i):
                if text[i] in '"\r\n':
                    raise ValueError("%r at %d outside quotes" % (text[i], i))
                field += text[i]
                i += 1
        row.append(field)
        if text.startswith(",", i):
            i += 1
            if i == len(text):
                raise ValueError("the last record ends in a comma")
            continue
        if not text.startswith("\r\n", i):
            raise ValueError("%r at %d follows a field" % (text[i:i + 1], i))
        i += 2
        rows.append(row)
        row = []
    if row:
        raise ValueError("the last record does not end in CRLF")
    return rows


def terminal_hazard(text):
    """What a terminal must never get inside a name, found in TEXT once the
    program's own "erase the line" is taken out; None when there is none."""
    text = text.replace("\r\033[K", "")
    for index, char in enumerate(text):
        code = ord(char)
        if (code < 0x20 and char != "\n") or 0x7F <= code <= 0x9F:
            return "control %#x at %d" % (code, index)
        if code in (0x061C, 0x200E, 0x200F) or 0x202A <= code <= 0x202E or 0x2066 <= code <= 0x2069:
            return "bidirectional control %#x at %d" % (code, index)
    return None


def kilobytes(path):
    return os.path.getsize(path) // 1024


class Tree:
    """A folder tree under the build machine's temporary folder."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="leaftally-wine-")

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def path(self, relative):
        return os.path.join(self.root, relative)

    def copy(self, sample, relative):
        target = self.path(relative)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(os.path.join(ARGS.data, sample), target)
        return target

    def write(self, relative, data):
        target = self.path(relative)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as out:
            out.write(data)
        return target


class CommandLine(unittest.TestCase):
    def setUp(self):
        self.tree = Tree()
        self.addCleanup(self.tree.close)

    def csv_rows(self, *arguments):
        status, out, err = run("--csv", *arguments)
        self.assertEqual(status, 0, err)
        text = out.decode("utf-8")
        # Every row ends in exactly one CRLF: no bare LF, no CR CR LF.
        self.assertTrue(text.endswith("\r\n"), repr(text[-10:]))
        self.assertNotIn("\r\r", text)
        self.assertEqual(text.count("\n"), text.count("\r\n"))
        rows = list(csv.reader(io.StringIO(text, newline="")))
        # The lenient reader and a strict one agree.
        self.assertEqual(parse_csv_strictly(text), rows)
        self.assertEqual(rows[0], ["type", "pages", "kilobytes", "path"])
        return rows[1:]

    def test_unicode_names_are_found_opened_and_counted(self):
        pdf = self.tree.copy("ten_pages.pdf", "日本/資料.pdf")
        ppt = self.tree.copy("five_slides.ppt", "néw.ppt")
        emoji = self.tree.copy("ten_pages.pdf", "📄 Ünïcödé/ß.PDF")
        rows = self.csv_rows(windows_path(self.tree.root))
        found = {row[3]: row for row in rows}
        for path, kind, pages in ((pdf, "PDF", "10"), (ppt, "PPT", "5"), (emoji, "PDF", "10")):
            shown = windows_path(path)
            self.assertIn(shown, found, rows)
            self.assertEqual(found[shown], [kind, pages, str(kilobytes(path)), shown])
        self.assertEqual(len(rows), 3)

    def test_paths_past_260_characters_are_counted(self):
        deep = "/".join(["folder-" + "x" * 40 + "-%d" % level for level in range(8)])
        pdf = self.tree.copy("ten_pages.pdf", deep + "/deep.pdf")
        self.assertGreater(len(windows_path(pdf)), 300)
        rows = self.csv_rows(windows_path(self.tree.root))
        self.assertEqual(rows, [["PDF", "10", str(kilobytes(pdf)), windows_path(pdf)]])

    def test_lines_and_json_agree_on_the_totals(self):
        pdf = self.tree.copy("ten_pages.pdf", "a.pdf")
        ppt = self.tree.copy("five_slides.ppt", "b/c.ppt")
        self.tree.write("notes.txt", b"not counted")
        pdf_kb, ppt_kb = kilobytes(pdf), kilobytes(ppt)

        status, out, err = run(windows_path(self.tree.root))
        self.assertEqual(status, 0, err)
        self.assertEqual(
            out.decode("utf-8").splitlines(),
            [
                "  PPT files : 1 files / 5 pages / %d kb  " % ppt_kb,
                "  PDF files : 1 files / 10 pages / %d kb  " % pdf_kb,
                "  All files : 2 files / 15 pages / %d kb  " % (pdf_kb + ppt_kb),
            ],
        )

        status, out, err = run("--json", windows_path(self.tree.root))
        self.assertEqual(status, 0, err)
        report = json.loads(out.decode("utf-8"))
        self.assertTrue(report["complete"])
        self.assertEqual(report["folder"], windows_path(self.tree.root))
        self.assertEqual(report["totals"]["All"], {"files": 2, "pages": 15, "kilobytes": pdf_kb + ppt_kb})
        self.assertEqual(sorted(entry["path"] for entry in report["files"]), sorted([windows_path(pdf), windows_path(ppt)]))

    def test_every_number_of_workers_gives_the_same_report(self):
        for index in range(12):
            self.tree.copy("ten_pages.pdf" if index % 2 else "five_slides.ppt",
                           "d%d/f%d.%s" % (index % 3, index, "pdf" if index % 2 else "ppt"))
        reports = set()
        for jobs in ("1", "2", "4"):
            status, out, err = run("--csv", "--jobs", jobs, windows_path(self.tree.root))
            self.assertEqual(status, 0, err)
            reports.add(out)
        self.assertEqual(len(reports), 1)

    def test_a_folder_reached_twice_through_links_is_walked_once(self):
        # root/ is counted; outside/ beside it is reached only through a link.
        pdf = self.tree.copy("ten_pages.pdf", "root/a/one.pdf")
        far = self.tree.copy("five_slides.ppt", "outside/far.ppt")
        os.symlink("..", self.tree.path("root/a/up"))  # a loop back to the root
        os.symlink(self.tree.path("root/a"), self.tree.path("root/twin"))  # a second way into a/
        os.symlink(self.tree.path("outside"), self.tree.path("root/out"))
        rows = self.csv_rows(windows_path(self.tree.path("root")))
        self.assertEqual(len(rows), 2, rows)
        found = {row[0]: row for row in rows}
        self.assertEqual(found["PDF"][:3], ["PDF", "10", str(kilobytes(pdf))])
        self.assertEqual(found["PPT"], ["PPT", "5", str(kilobytes(far)),
                                        windows_path(self.tree.path("root/out/far.ppt"))])

    def test_hidden_and_system_files_are_counted(self):
        hidden = self.tree.copy("ten_pages.pdf", "hidden.pdf")
        self.tree.copy("five_slides.ppt", "sub/system.ppt")
        for path in (hidden, self.tree.path("sub/system.ppt"), self.tree.path("sub")):
            subprocess.run([ARGS.wine, "--prefix", ARGS.prefix, "cmd", "/c", "attrib", "+h", "+s",
                            windows_path(path)], capture_output=True, timeout=120, check=True)
        rows = self.csv_rows(windows_path(self.tree.root))
        self.assertEqual(sorted(row[0] for row in rows), ["PDF", "PPT"])

    def test_exit_codes_and_messages(self):
        file = self.tree.write("file.pdf", b"%PDF-1.4\n")
        cases = [
            # arguments, status, what stderr says
            ([windows_path(self.tree.path("missing"))], 2, "cannot count"),
            ([windows_path(self.tree.path("missing")), windows_path(self.tree.path("gone"))], 2,
             "cannot count"),
            (["--jobs", "0", windows_path(self.tree.root)], 2, "--jobs"),
        ]
        for arguments, status, message in cases:
            with self.subTest(arguments=arguments):
                got, out, err = run(*arguments)
                self.assertEqual(got, status, err)
                self.assertEqual(out, b"")
                self.assertIn(message, err)
        # A file is counted; one of another name is named, with status 1.
        status, out, err = run("--csv", windows_path(file))
        self.assertEqual(status, 0, err)
        self.assertEqual(out, b"type,pages,kilobytes,path\r\nPDF,0,0," +
                         windows_path(file).encode("utf-8") + b"\r\n")
        other = self.tree.write("notes.txt", b"text")
        status, out, err = run(windows_path(other), windows_path(file))
        self.assertEqual(status, 1, err)
        self.assertIn("notes.txt: not a PDF or PowerPoint file by its name", err)

        status, out, err = run("--version")
        self.assertEqual((status, out), (0, b"leaftally-cli v1.0\n"), err)
        status, out, err = run("--help")
        self.assertEqual(status, 0, err)
        self.assertIn(b"--csv", out)
        self.assertEqual(err, "")

    def test_output_that_cannot_be_written_exits_with_one_and_says_so(self):
        self.tree.copy("ten_pages.pdf", "a.pdf")
        for arguments in (["--version"], ["--help"], [windows_path(self.tree.root)],
                          ["--json", windows_path(self.tree.root)]):
            with self.subTest(arguments=arguments), open("/dev/full", "wb") as full:
                status, err = run_to(full, *arguments)
                self.assertEqual(status, 1, err)
                self.assertIn("leaftally-cli: cannot write", err)

    def test_no_control_character_of_a_name_reaches_the_progress_line(self):
        # Names Windows allows: a C1 control, a right-to-left override, an
        # isolate. The line is redrawn at most every tenth of a second: the
        # files before the last take longer than that to read together, on
        # however fast a machine, so that some name is drawn. Many smaller
        # files make that sure with less reading than a few large ones.
        name = "csi\u009b2J-rlo\u202efdp-lri\u2066x-\u00e9"
        for first in range(10, 34):
            with open(self.tree.path(str(first) + name + ".pdf"), "wb") as out:
                out.write(b"%PDF-1.4\n")  # a PDF, so the scan goes on to the end
                out.truncate(128 << 20)
        status, out, err = run("--progress", "--jobs", "1", windows_path(self.tree.root))
        self.assertEqual(status, 0, err)
        self.assertIsNone(terminal_hazard(err), repr(err))
        self.assertRegex(err, r"pages counted  [0-9]{2}csi\?2J-rlo\?fdp-lri\?x-\u00e9\.pdf")

    def test_ctrl_c_ends_the_count_at_once_with_130(self):
        # Twelve sparse gigabytes: far more than the count gets through
        # before the interrupt. Wine turns SIGINT into the console's Ctrl-C.
        for index in range(12):
            with open(self.tree.path("big%02d.pdf" % index), "wb") as out:
                out.write(b"%PDF-1.4\n")
                out.truncate(1 << 30)
        command = [ARGS.wine, "--prefix", ARGS.prefix, ARGS.cli, "--jobs", "1",
                   windows_path(self.tree.root)]
        child = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE)
        time.sleep(2)
        child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=60)
        self.assertEqual(child.returncode, 130, err)
        self.assertEqual(out, b"")

    def test_progress_line_is_drawn_and_cleared(self):
        self.tree.copy("ten_pages.pdf", "a.pdf")
        status, out, err = run("--progress", windows_path(self.tree.root))
        self.assertEqual(status, 0, err)
        self.assertTrue(err.startswith("( 0 / 1 ) : 0 pages counted"), repr(err))
        # Redrawn at most ten times a second: what the line last showed is
        # timing, but it always ends cleared, and the report is whole.
        self.assertTrue(err.endswith("\r\033[K"), repr(err[-20:]))
        self.assertIn(b"  PDF files : 1 files / 10 pages", out)


class PathsAndLists(unittest.TestCase):
    """Several PATHs, lists of names, files reached twice, --jsonl and --sum:
    the same reports here as from this machine's own build, paths aside."""

    def setUp(self):
        self.tree = Tree()
        self.addCleanup(self.tree.close)
        self.tree.copy("ten_pages.pdf", "in/a.pdf")
        self.tree.copy("five_slides.ppt", "in/sub/deck.ppt")
        self.tree.copy("ten_pages.pdf", "日本/資料.PDF")
        self.tree.write("notes.txt", b"text")

    def both(self, arguments, list_names=None, nul=False, data=None):
        """Runs ARGUMENTS, in which None stands for the list on stdin and
        relative names for the tree's, here and under Wine; returns the two
        (status, stdout text with the tree's paths made alike, stderr lines
        made alike)."""
        results = []
        for windows in (False, True):
            root = windows_path(self.tree.root) + "\\" if windows else self.tree.root + "/"
            sep = "\\" if windows else "/"
            name = lambda relative: root + relative.replace("/", sep)
            args = [name(a) if not a.startswith("-") else a for a in arguments]
            stdin = data
            if list_names is not None:
                end = "\0" if nul else ("\r\n" if windows else "\n")
                stdin = "".join(name(n) + end for n in list_names).encode("utf-8")
            status, out, err = (run_with_input if windows else run_host)(stdin, *args)
            def alike(text):
                # In JSON the Windows separators are escaped.
                text = text.replace(root.replace("\\", "\\\\"), "<root>/").replace(root, "<root>/")
                return text.replace("\\\\", "/").replace(sep, "/")
            def reason_alike(line):
                # The system's own words for a name that leads nowhere.
                for text in ("No such file or directory", "File not found.", "Path not found.",
                             "The system cannot find the file specified.",
                             "The system cannot find the path specified."):
                    line = line.replace(text, "<not found>")
                return line
            results.append((status, alike(out.decode("utf-8")),
                            sorted(reason_alike(alike(line)) for line in err.splitlines())))
        return results

    def test_files_and_folders_missing_paths_and_other_names(self):
        for arguments in (["--csv", "in/sub", "日本/資料.PDF", "in"],
                          ["--json", "missing.pdf", "in", "notes.txt"],
                          ["--jsonl", "in/a.pdf", "in/a.pdf", "in"],
                          ["missing.pdf", "gone"]):
            with self.subTest(arguments=arguments):
                host, wine = self.both(arguments)
                self.assertEqual(wine, host)
        host, _ = self.both(["--csv", "in/sub", "日本/資料.PDF", "in"])
        self.assertEqual(host[1].splitlines()[1:], [
            "PPT,5,%d,<root>/in/sub/deck.ppt" % kilobytes(self.tree.path("in/sub/deck.ppt")),
            "PDF,10,%d,<root>/日本/資料.PDF" % kilobytes(self.tree.path("in/a.pdf")),
            "PDF,10,%d,<root>/in/a.pdf" % kilobytes(self.tree.path("in/a.pdf"))])

    def test_lists_one_a_line_and_nul_separated(self):
        for nul in (False, True):
            with self.subTest(nul=nul):
                arguments = ["--csv", "--files-from", "-"] + (["-0"] if nul else [])
                host, wine = self.both(arguments, ["in/a.pdf", "日本", "missing.pdf", "in"], nul)
                self.assertEqual(wine, host)
                self.assertEqual(wine[0], 1)
                self.assertEqual(len(wine[1].splitlines()), 4, wine)

    def test_sums_of_reports_are_one_count(self):
        names = {"part1.csv": ["in"], "part2.csv": ["日本"]}
        # Counted with --formats only; the sum is given the same --formats.
        self.tree.copy("formats/seven_two_hidden.pptx", "in/deck.pptx")
        self.tree.copy("formats/three_pages.tiff", "日本/scan.tiff")
        for extra in ([], ["--exact"], ["--exact", "--sizes"], ["--exact", "--colour"],
                      ["--exact", "--sizes", "--colour", "--formats", "all"]):
            named = ["--formats", "all"] if "--formats" in extra else []
            for report, paths in names.items():
                status, out, err = run("--csv", *extra,
                                       *(windows_path(self.tree.path(p)) for p in paths))
                self.assertEqual(status, 0, err)
                self.tree.write(report, out)
            whole = run("--csv", *extra, windows_path(self.tree.path("in")),
                        windows_path(self.tree.path("日本")))
            reports = [windows_path(self.tree.path(r)) for r in names]
            for format in ([], ["--csv"], ["--jsonl"]):
                with self.subTest(extra=extra, format=format):
                    one = run(*extra, *format, windows_path(self.tree.path("in")),
                              windows_path(self.tree.path("日本")))
                    # No CSV column holds the hidden slides: a sum has them null.
                    expected = (one[0], re.sub(rb'"hidden":[0-9]+', b'"hidden":null', one[1]))
                    summed = run("--sum", *named, *format, *reports)
                    self.assertEqual(summed[:2], expected, summed[2])
                    streamed = run_with_input(whole[1], "--sum", "-", *named, *format)
                    self.assertEqual(streamed[:2], expected, streamed[2])
        status, out, err = run("--sum", reports[0], windows_path(self.tree.path("notes.txt")))
        self.assertEqual((status, out), (2, b""), err)
        self.assertIn("is not a report written by --csv", err)


class ExactCounts(unittest.TestCase):
    """--exact reads the samples as this machine's build does: the same pages,
    the same fallbacks, for the same reasons."""

    @staticmethod
    def normalised(rows, root, separator):
        header, body = rows[0], rows[1:]
        for row in body:
            path = row[3]
            assert path.startswith(root), (path, root)
            row[3] = path[len(root):].replace(separator, "/")
        return header, sorted(body)

    @staticmethod
    def reasons(stderr, root, separator):
        lines = []
        for line in stderr.splitlines():
            line = line.replace(root, "").replace(separator, "/")
            lines.append(line)
        return sorted(lines)

    def test_exact_counts_match_this_machines_build(self):
        data = os.path.abspath(ARGS.data)
        # With --sizes, the pages by size too; with --formats all, the newer
        # formats' samples (tests/data/formats) as well; with --colour, the
        # pages by colour.
        for extra, last in (([], "counted"), (["--sizes"], "sizes"),
                            (["--formats", "all"], "counted"),
                            (["--formats", "all", "--sizes"], "sizes"),
                            (["--colour"], "colour_page_list"),
                            (["--sizes", "--colour"], "colour_page_list")):
            with self.subTest(extra=extra):
                host = subprocess.run(
                    [ARGS.host_cli, "--exact", *extra, "--csv", "--no-progress", data],
                    capture_output=True, timeout=120)
                status, out, err = run("--exact", *extra, "--csv", "--no-progress",
                                       windows_path(data))
                self.assertEqual(status, host.returncode, err)
                windows_rows = list(csv.reader(io.StringIO(out.decode("utf-8"), newline="")))
                host_rows = list(csv.reader(io.StringIO(host.stdout.decode("utf-8"), newline="")))
                self.assertEqual(windows_rows[0][-1], last)
                self.assertGreaterEqual(len(host_rows), 10)
                self.assertEqual(self.normalised(windows_rows, windows_path(data), "\\"),
                                 self.normalised(host_rows, data, "/"))
                self.assertEqual(self.reasons(err, windows_path(data), "\\"),
                                 self.reasons(host.stderr.decode("utf-8"), data, "/"))


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--host-cli", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
