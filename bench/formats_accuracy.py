#!/usr/bin/env python3
"""Holds leaftally-cli's counts of the newer formats against LibreOffice's
layout and libtiff's directories, on every such file below TREE.

  bench/formats_accuracy.py [--cli PATH] TREE

Each deck and document is converted with `soffice --headless --convert-to
pdf` (one process per kind of file) and its PDF's pages read with pdfinfo;
each TIFF's pages are the directories `tiffinfo` lists. A deck (pptx, pptm,
ppsx, potx, odp) agrees when its slides less its hidden ones are
LibreOffice's pages (LibreOffice leaves hidden slides out of a PDF); a
text's metadata agrees when it equals LibreOffice's pages, tallied by the
application that wrote it. Files LibreOffice cannot convert are counted
apart. Prints each disagreement and a table per kind.
"""

import argparse
import collections
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

DECKS = {"pptx", "pptm", "ppsx", "potx", "odp"}
TEXTS = {"docx", "docm", "odt"}
TIFFS = {"tif", "tiff"}


def writer_of(path, kind):
    """The application a text names as its writer, shortened to its name."""
    try:
        with zipfile.ZipFile(path) as package:
            if kind == "odt":
                text = package.read("meta.xml").decode("utf-8", "replace")
                found = re.search(r"<meta:generator>([^<]*)<", text)
            else:
                text = package.read("docProps/app.xml").decode("utf-8", "replace")
                found = re.search(r"<Application>([^<]*)<", text)
    except (KeyError, zipfile.BadZipFile, OSError):
        return "(none)"
    if not found:
        return "(none)"
    return re.split(r"[/ ]\d", found.group(1))[0].strip() or "(none)"


def pdf_pages(path):
    done = subprocess.run(["pdfinfo", path], capture_output=True, text=True)
    found = re.search(r"^Pages:\s+(\d+)", done.stdout, re.M)
    return int(found.group(1)) if found else None


def tiff_pages(path):
    done = subprocess.run(["tiffinfo", path], capture_output=True, text=True)
    return done.stdout.count("TIFF Directory at offset") if done.returncode == 0 else None


def main():
    parser = argparse.ArgumentParser()
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--cli", default=os.path.join(here, "..", "build", "check", "cli",
                                                     "leaftally-cli"))
    parser.add_argument("tree")
    args = parser.parse_args()

    report = json.loads(subprocess.run(
        [args.cli, "--formats", "all", "--json", "--no-progress", args.tree],
        capture_output=True, text=True).stdout)
    ours = {}
    for record in report["files"]:
        kind = record["type"].lower()
        if kind in DECKS | TEXTS | TIFFS:
            ours[record["path"]] = record

    work = tempfile.mkdtemp()
    try:
        flat = {}
        by_kind = collections.defaultdict(list)
        for number, path in enumerate(sorted(ours)):
            kind = ours[path]["type"].lower()
            name = "%05d.%s" % (number, kind)
            flat[path] = name
            if kind in TIFFS:
                continue
            os.makedirs(os.path.join(work, "in", kind), exist_ok=True)
            shutil.copy(path, os.path.join(work, "in", kind, name))
            by_kind[kind].append(os.path.join(work, "in", kind, name))
        for kind, files in by_kind.items():
            subprocess.run(["soffice", "--headless", "--convert-to", "pdf", "--outdir",
                            os.path.join(work, "out"), *files],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=3600)

        table = collections.defaultdict(collections.Counter)
        writers = collections.defaultdict(collections.Counter)
        for path, record in sorted(ours.items()):
            kind = record["type"].lower()
            if kind in TIFFS:
                theirs = tiff_pages(path)
                mine = record["pages"]
            else:
                pdf = os.path.join(work, "out", os.path.splitext(flat[path])[0] + ".pdf")
                theirs = pdf_pages(pdf) if os.path.exists(pdf) else None
                mine = record["pages"] - record.get("hidden", 0)
            if theirs is None:
                table[kind]["not converted"] += 1
                continue
            same = mine == theirs
            table[kind]["equal" if same else "differ"] += 1
            if kind in TEXTS:
                writer = writer_of(path, kind)
                writers[(kind, writer)]["equal" if same else "differ"] += 1
            if not same:
                print("%s: ours %d (%s), theirs %d" % (path, mine, record.get("counted", ""), theirs))
        print()
        print("%-6s %8s %8s %14s" % ("kind", "equal", "differ", "not converted"))
        for kind in sorted(table):
            row = table[kind]
            print("%-6s %8d %8d %14d" % (kind, row["equal"], row["differ"], row["not converted"]))
        if writers:
            print()
            print("%-6s %-40s %8s %8s" % ("kind", "writer", "equal", "differ"))
            for (kind, writer), row in sorted(writers.items()):
                print("%-6s %-40s %8d %8d" % (kind, writer[:40], row["equal"], row["differ"]))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
