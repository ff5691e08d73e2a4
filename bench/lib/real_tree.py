#!/usr/bin/env python3
"""Writes a tree of real PDF and PowerPoint 97-2003 files for the benchmarks.

    real_tree.py DIR FILES
    real_tree.py --summary DIR

A few dozen source documents are generated (text documents and slide decks in
LibreOffice's flat XML, some carrying large incompressible pictures, and
PostScript programs); LibreOffice turns them into PDF and PPT files in three
runs, Ghostscript distils the PostScript and re-distils a few of the PDF
files. qpdf then multiplies the PDF files into the tree (page selections,
merges, object streams on or off, linearised, uncompressed), and the decks
are copied. About 62% of the files are PDF, 25% PPT and the rest other files,
50 to 100 files to a folder, two to four levels deep.

DIR/manifest.tsv lists every file: kind (PDF, PPT or -), pages, bytes and path
relative to DIR. The page count of every PDF file is checked with pdfinfo, that
of every deck with the PDF that LibreOffice exports from the same source.
Nothing is written outside DIR except a temporary work folder.
"""
import base64
import concurrent.futures
import itertools
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time
import zlib

WORKERS = 2
MB = 1024 * 1024

WORDS = ("invoice ledger quarterly archive transfer scan page proof print shop "
         "translation estimate client folder report summary budget figure table "
         "chapter section appendix review draft final approved pending margin "
         "volume binding paper colour toner sheet batch order delivery record "
         "north south east west market region total subtotal index note memo "
         "agenda minutes meeting project phase milestone schedule contract").split()

TEXT_NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
           'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
           'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
           'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
           'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
           'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" '
           'xmlns:xlink="http://www.w3.org/1999/xlink" '
           'xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0"')


def log(message):
    print("[%s] %s" % (time.strftime("%H:%M:%S"), message), flush=True)


def sentence(rng, words):
    return " ".join(rng.choice(WORDS) for _ in range(words)).capitalize() + "."


def noise_png(rng, side):
    """A PNG of random colour noise: no encoder can make it much smaller."""
    row = side * 3
    raw = b"".join(b"\x00" + rng.randbytes(row) for _ in range(side))

    def chunk(kind, data):
        body = kind + data
        return len(data).to_bytes(4, "big") + body + zlib.crc32(body).to_bytes(4, "big")

    header = side.to_bytes(4, "big") * 2 + bytes([8, 2, 0, 0, 0])
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 1)) + chunk(b"IEND", b""))


def image_xml(rng, side, attrs):
    data = base64.b64encode(noise_png(rng, side)).decode("ascii")
    return ('<draw:frame %s><draw:image><office:binary-data>%s</office:binary-data>'
            '</draw:image></draw:frame>' % (attrs, data))


def write_text_document(path, pages, images, rng):
    """A Writer document of exactly `pages` A4 pages: one forced break per
    page and never more text than fits; the first `images` pages carry a
    12 cm noise picture."""
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<office:document %s office:version="1.2" '
           'office:mimetype="application/vnd.oasis.opendocument.text">' % TEXT_NS,
           '<office:automatic-styles>'
           '<style:style style:name="Break" style:family="paragraph">'
           '<style:paragraph-properties fo:break-before="page"/></style:style>'
           '<style:page-layout style:name="A4"><style:page-layout-properties '
           'fo:page-width="21cm" fo:page-height="29.7cm" fo:margin-top="2cm" '
           'fo:margin-bottom="2cm" fo:margin-left="2cm" fo:margin-right="2cm"/>'
           '</style:page-layout></office:automatic-styles>'
           '<office:master-styles><style:master-page style:name="Standard" '
           'style:page-layout-name="A4"/></office:master-styles>'
           '<office:body><office:text>']
    for page in range(1, pages + 1):
        style = ' text:style-name="Break"' if page > 1 else ""
        out.append('<text:p%s>Page %d of %d: %s</text:p>' % (style, page, pages,
                                                           sentence(rng, 6)))
        if page <= images:
            out.append('<text:p>%s</text:p>' % image_xml(
                rng, 900, 'draw:name="Picture%d" text:anchor-type="as-char" '
                'svg:width="12cm" svg:height="12cm"' % page))
            paragraphs = 2
        else:
            paragraphs = rng.randint(2, 6)
        for _ in range(paragraphs):
            out.append('<text:p>%s</text:p>' % " ".join(
                sentence(rng, rng.randint(6, 14)) for _ in range(rng.randint(2, 4))))
    out.append('</office:text></office:body></office:document>')
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out))


def write_deck(path, slides, images, rng):
    """An Impress presentation of `slides` slides, each with a title and a
    few lines; the first `images` slides carry a noise picture."""
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<office:document %s office:version="1.2" '
           'office:mimetype="application/vnd.oasis.opendocument.presentation">' % TEXT_NS,
           '<office:automatic-styles><style:page-layout style:name="layout">'
           '<style:page-layout-properties fo:page-width="28cm" fo:page-height="15.75cm" '
           'fo:margin-top="0cm" fo:margin-bottom="0cm" fo:margin-left="0cm" '
           'fo:margin-right="0cm"/></style:page-layout></office:automatic-styles>'
           '<office:master-styles><style:master-page style:name="Plain" '
           'style:page-layout-name="layout"/></office:master-styles>'
           '<office:body><office:presentation>']
    for slide in range(1, slides + 1):
        out.append('<draw:page draw:name="Slide %d" draw:master-page-name="Plain">' % slide)
        out.append('<draw:frame svg:x="2cm" svg:y="1cm" svg:width="24cm" svg:height="2cm">'
                   '<draw:text-box><text:p>Slide %d of %d: %s</text:p></draw:text-box>'
                   '</draw:frame>' % (slide, slides, sentence(rng, 4)))
        lines = "".join('<text:p>%s</text:p>' % sentence(rng, rng.randint(4, 9))
                        for _ in range(rng.randint(1, 5)))
        out.append('<draw:frame svg:x="2cm" svg:y="3.5cm" svg:width="13cm" svg:height="11cm">'
                   '<draw:text-box>%s</draw:text-box></draw:frame>' % lines)
        if slide <= images:
            out.append(image_xml(rng, 1000, 'svg:x="16cm" svg:y="3.5cm" '
                                 'svg:width="10cm" svg:height="10cm"'))
        out.append('</draw:page>')
    out.append('</office:presentation></office:body></office:document>')
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out))


def write_postscript(path, pages, rng):
    """A PostScript program that draws `pages` letter pages of text lines and
    a few shapes; the text comes from a seeded list, so every run is alike."""
    lines = ["(%s)" % sentence(rng, rng.randint(5, 10)) for _ in range(97)]
    with open(path, "w", encoding="ascii") as f:
        f.write("%%!PS-Adobe-3.0\n/Helvetica findfont 11 scalefont setfont\n"
                "/lines [%s] def\n" % "\n".join(lines))
        f.write("1 1 %d {\n  /p exch def\n"
                "  72 740 moveto /Helvetica-Bold findfont 16 scalefont setfont\n"
                "  (Sheet ) show p 10 string cvs show\n"
                "  /Helvetica findfont 11 scalefont setfont\n"
                "  0 1 40 { /l exch def 72 710 l 15 mul sub moveto\n"
                "    lines p l add 97 mod get show } for\n"
                "  p 7 mod 1 add { 400 100 p 37 mod add 60 0 360 arc stroke } repeat\n"
                "  showpage\n} for\n" % pages)


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, **kw)


def pdf_pages(path):
    out = subprocess.run(["pdfinfo", path], check=True, capture_output=True,
                         text=True).stdout
    for line in out.splitlines():
        if line.startswith("Pages:"):
            return int(line.split()[1])
    raise RuntimeError("pdfinfo gives no page count for " + path)


def parallel(fn, items):
    with concurrent.futures.ThreadPoolExecutor(WORKERS) as pool:
        return list(pool.map(fn, items))


def make_sources(work, rng):
    """Writes the sources, converts them and returns (pdf bases, decks):
    lists of (path, pages)."""
    src = os.path.join(work, "src")
    os.makedirs(src)
    # (name, pages, pictures); the picture documents reach 10, 15, 24 and 36 MB.
    documents = [("text%03d" % n, n, 0) for n in
                 (1, 1, 2, 2, 3, 4, 5, 6, 8, 10, 12, 15, 18, 20, 25, 30, 40, 50, 64,
                  80, 100, 128, 150, 200, 256, 300)]
    documents += [("pictures%02d" % n, n + 2, n) for n in (1, 2, 4, 6, 10, 15)]
    decks = [("deck%03d" % n, n, 0) for n in
             (1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14, 16, 20, 24, 25, 30, 32, 40, 48,
              50, 60, 64, 75, 80, 100, 120, 150, 200)]
    decks += [("photodeck%02d" % n, n + 3, n) for n in (1, 3, 6, 11)]
    postscript = [("sheets%03d" % n, n) for n in (1, 7, 33, 99, 150, 257, 400, 512)]

    log("writing %d documents, %d decks, %d PostScript programs"
        % (len(documents), len(decks), len(postscript)))
    # How each source is written, to write it again with other pictures when
    # LibreOffice will not load it (it refuses the odd noise picture).
    writers = {}
    for name, pages, pictures in documents:
        writers[os.path.join(src, name + ".fodt")] = (write_text_document, pages, pictures)
    for name, slides, pictures in decks:
        writers[os.path.join(src, name + ".fodp")] = (write_deck, slides, pictures)
    for path, (write, pages, pictures) in writers.items():
        write(path, pages, pictures, rng)
    for name, pages in postscript:
        write_postscript(os.path.join(src, name + ".ps"), pages, rng)

    pdf_dir, ppt_dir = os.path.join(work, "pdf"), os.path.join(work, "ppt")

    profiles = itertools.count(1)

    def soffice(fmt, outdir, files):
        """Converts files in one LibreOffice run, then those that came out
        missing, written again with other pictures, up to twice more. Each run
        has its own profile: a run that shares one with an instance still
        shutting down hands it the files, and some are lost."""
        ext = "." + fmt.split(":")[0]
        for attempt in range(3):
            if attempt:
                for path in files:
                    log("LibreOffice did not load %s; writing it again" % path)
                    write, pages, pictures = writers[path]
                    write(path, pages, pictures, random.Random(path + str(attempt)))
            profile = "file://" + os.path.join(work, "profile%d" % next(profiles))
            log("LibreOffice: %d files to %s" % (len(files), ext[1:]))
            # Its stderr only says that Java is missing, which no filter needs.
            run(["soffice", "-env:UserInstallation=" + profile, "--headless",
                 "--convert-to", fmt, "--outdir", outdir] + files,
                stderr=subprocess.DEVNULL)
            files = [f for f in files if not os.path.exists(os.path.join(
                outdir, os.path.splitext(os.path.basename(f))[0] + ext))]
            if not files:
                return
        raise RuntimeError("LibreOffice wrote nothing for " + " ".join(files))

    # Pictures in the text documents are stored losslessly, so that noise
    # makes large files (2.4 MB a picture); those of the decks become JPEG.
    soffice('pdf:writer_pdf_Export:{"UseLosslessCompression":'
            '{"type":"boolean","value":"true"},"ReduceImageResolution":'
            '{"type":"boolean","value":"false"}}', pdf_dir,
            [os.path.join(src, n + ".fodt") for n, _, _ in documents])
    soffice("pdf", pdf_dir, [os.path.join(src, n + ".fodp") for n, _, _ in decks])
    soffice("ppt", ppt_dir, [os.path.join(src, n + ".fodp") for n, _, _ in decks])

    redistilled = ("text012", "text080", "deck030", "pictures02")
    log("Ghostscript: %d programs, %d re-distilled documents"
        % (len(postscript), len(redistilled)))
    gs = ["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite"]
    jobs = [gs + ["-sOutputFile=" + os.path.join(pdf_dir, n + ".pdf"),
                  os.path.join(src, n + ".ps")] for n, _ in postscript]
    jobs += [gs + ["-sOutputFile=" + os.path.join(pdf_dir, "gs-" + n + ".pdf"),
                   os.path.join(pdf_dir, n + ".pdf")]
             for n in redistilled]
    parallel(run, jobs)

    expected = {n: p for n, p, _ in documents + decks}
    expected.update({n: p for n, p in postscript})
    bases = []
    for stem in sorted(list(expected) + ["gs-" + n for n in redistilled]):
        path = os.path.join(pdf_dir, stem + ".pdf")
        pages = pdf_pages(path)
        want = expected[stem[3:] if stem.startswith("gs-") else stem]
        if pages != want:
            raise RuntimeError("%s has %d pages, its source %d" % (path, pages, want))
        bases.append((path, pages))
    deck_files = []
    for name, slides, _ in decks:
        path = os.path.join(ppt_dir, name + ".ppt")
        if os.path.getsize(path) == 0:
            raise RuntimeError("LibreOffice wrote an empty " + path)
        deck_files.append((path, slides))
    return bases, deck_files


def folders_for(files, rng):
    """Folder paths (relative) with how many files each gets: 50 to 100 to a
    folder, grouped by year and client, a few a level deeper."""
    plan, n, total = [], 0, 0
    while total < files:
        year, client = 2015 + n // 12, n % 12
        parts = ["%d" % year, "client-%02d" % client]
        if n % 5 == 3:
            parts.append("returned scans")
        elif n % 7 == 2:
            parts += ["jobs", "job %d" % (n * 37 % 1000)]
        left = files - total
        count = left if left <= 100 else min(rng.randint(50, 100), left - 50)
        plan.append((os.path.join(*parts), count))
        total += count
        n += 1
    return plan


def pdf_recipe(rng, base, pages, other, other_pages):
    """A qpdf command line (without the output) and the pages it yields."""
    choice = rng.random()
    if choice < 0.15:
        return None, pages  # a plain copy
    if choice < 0.27:
        return [base, "--object-streams=generate"], pages
    if choice < 0.37:
        return [base, "--object-streams=disable"], pages
    if choice < 0.47:
        return [base, "--linearize"], pages
    if choice < 0.52 and os.path.getsize(base) < 2 * MB:
        return [base, "--stream-data=uncompress", "--object-streams=disable"], pages
    if choice < 0.72:
        first = rng.randint(1, pages)
        last = rng.randint(first, pages)
        extra = rng.choice([[], ["--object-streams=generate"], ["--linearize"]])
        return ["--empty", "--pages", base, "%d-%d" % (first, last), "--"] + extra, \
            last - first + 1
    if choice < 0.80:
        return ["--empty", "--pages", base, "z-1", "--"], pages
    if choice < 0.86 and pages > 1:
        return ["--empty", "--pages", base, "1-z:odd", "--"], (pages + 1) // 2
    return ["--empty", "--pages", base, other, "--"], pages + other_pages


def name_for(rng, kind, index):
    stems = ["invoice", "report", "scan", "proof", "quote", "Angebot", "Präsentation",
             "résumé", "minutes", "handout", "brochure", "catalogue", "deck", "slides"]
    stem = "%s %d" % (rng.choice(stems), index) if rng.random() < 0.2 else \
        "%s_%05d" % (rng.choice(stems), index)
    r = rng.random()
    if kind == "PDF":
        ext = ".pdf" if r < 0.85 else ".PDF" if r < 0.95 else ".Pdf"
    else:
        ext = ".ppt" if r < 0.85 else ".PPT" if r < 0.95 else ".Ppt"
    return stem + ext


def other_file(rng, index):
    """A file that does not end in pdf or ppt (any case), with its bytes."""
    kind = rng.randrange(8)
    if kind == 0:
        return "notes_%05d.txt" % index, ("\n".join(
            sentence(rng, 10) for _ in range(rng.randint(1, 200))) + "\n").encode()
    if kind == 1:
        return "scan_%05d.png" % index, noise_png(rng, rng.randint(16, 300))
    if kind == 2:
        return "deck_%05d.pptx" % index, rng.randbytes(rng.randint(2000, 400000))
    if kind == 3:
        return "order_%05d.pdf.bak" % index, rng.randbytes(rng.randint(100, 50000))
    if kind == 4:
        return "book_%05d.csv" % index, "".join(
            "%d,%d,%s\n" % (i, rng.randint(1, 999), rng.choice(WORDS))
            for i in range(rng.randint(1, 3000))).encode()
    if kind == 5:
        return "Thumbs.db" if rng.random() < 0.5 else "desktop.ini", rng.randbytes(512)
    if kind == 6:
        return "draft_%05d.pptm" % index, rng.randbytes(rng.randint(100, 20000))
    return "README_%05d" % index, b""


def summary(root):
    """Prints the make-up of a tree from its manifest."""
    rows = []
    with open(os.path.join(root, "manifest.tsv"), encoding="utf-8") as f:
        next(f)
        for line in f:
            kind, pages, size, rel = line.rstrip("\n").split("\t", 3)
            rows.append((kind, int(pages), int(size), rel))
    folders = {os.path.dirname(r[3]) for r in rows}
    print("%s: %d files in %d folders (%d to %d files a folder), %.0f MB"
          % (root, len(rows), len(folders),
             min(sum(1 for r in rows if os.path.dirname(r[3]) == d) for d in folders),
             max(sum(1 for r in rows if os.path.dirname(r[3]) == d) for d in folders),
             sum(r[2] for r in rows) / MB))
    for kind, label in (("PDF", "PDF  "), ("PPT", "PPT  "), ("-", "other")):
        sel = [r for r in rows if r[0] == kind]
        sizes = sorted(r[2] for r in sel)
        line = "  %s %5d files, %7.1f MB, %s to %s bytes (median %d)" % (
            label, len(sel), sum(sizes) / MB, sizes[0], sizes[-1], sizes[len(sizes) // 2])
        if kind != "-":
            pages = sorted(r[1] for r in sel)
            line += ", %d pages: %d to %d a file (median %d), %d distinct counts" % (
                sum(pages), pages[0], pages[-1], pages[len(pages) // 2], len(set(pages)))
        print(line)
    large = sorted((r for r in rows if r[2] >= 10 * MB), key=lambda r: r[2])
    print("  %d files of 10 MB or more: %s" % (len(large), ", ".join(
        "%s %.0f MB %d pages" % (r[0], r[2] / MB, r[1]) for r in large)))


def main():
    if sys.argv[1] == "--summary":
        summary(sys.argv[2])
        return
    root, files = os.path.abspath(sys.argv[1]), int(sys.argv[2])
    rng = random.Random(20261215)
    start = time.time()
    work = tempfile.mkdtemp(prefix="leaftally-real-src-")
    try:
        bases, decks = make_sources(work, rng)
        build_tree(root, files, bases, decks, rng)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    log("done in %.0f s" % (time.time() - start))


def build_tree(root, files, bases, decks, rng):
    n_pdf = files * 62 // 100
    n_ppt = files * 25 // 100
    kinds = ["PDF"] * n_pdf + ["PPT"] * n_ppt + ["-"] * (files - n_pdf - n_ppt)
    rng.shuffle(kinds)

    big = [b for b in bases if os.path.getsize(b[0]) >= 8 * MB]
    small = [b for b in bases if os.path.getsize(b[0]) < 8 * MB]
    big_decks = [d for d in decks if os.path.getsize(d[0]) >= 8 * MB]
    small_decks = [d for d in decks if os.path.getsize(d[0]) < 8 * MB]
    # The large files appear a handful of times, not in proportion.
    specials = [(b, [b[0], "--linearize"]) for b in big] + \
        [(b, [b[0], "--object-streams=generate"]) for b in big[-2:]]
    deck_specials = big_decks + big_decks[-1:]

    tasks, manifest = [], []
    used = set()
    kinds_iter = iter(kinds)
    for folder, count in folders_for(files, rng):
        os.makedirs(os.path.join(root, folder), exist_ok=True)
        for _ in range(count):
            kind = next(kinds_iter)
            index = len(manifest)
            if kind == "-":
                name, data = other_file(rng, index)
                if os.path.join(folder, name) in used:
                    name = "%05d-%s" % (index, name)
                rel = os.path.join(folder, name)
                with open(os.path.join(root, rel), "wb") as f:
                    f.write(data)
                manifest.append(["-", 0, rel])
            elif kind == "PPT":
                src, slides = deck_specials.pop() if deck_specials and rng.random() < 0.01 \
                    else rng.choice(small_decks)
                rel = os.path.join(folder, name_for(rng, kind, index))
                tasks.append((None, src, rel))
                manifest.append(["PPT", slides, rel])
            else:
                if specials and rng.random() < 0.006:
                    (src, pages), cmd = specials.pop()
                else:
                    src, pages = rng.choice(small)
                    other, other_pages = rng.choice(small)
                    cmd, pages = pdf_recipe(rng, src, pages, other, other_pages)
                rel = os.path.join(folder, name_for(rng, kind, index))
                tasks.append((cmd, src, rel))
                manifest.append(["PDF", pages, rel])
            used.add(rel)
    # Whatever the dice left out of the large ones still goes in, at the end.
    for (src, pages), cmd in specials:
        rel = os.path.join(folder, "large_%05d.pdf" % len(manifest))
        tasks.append((cmd, src, rel))
        manifest.append(["PDF", pages, rel])
    for src, slides in deck_specials:
        rel = os.path.join(folder, "large_%05d.ppt" % len(manifest))
        tasks.append((None, src, rel))
        manifest.append(["PPT", slides, rel])

    log("qpdf and copies: %d files in %d folders" % (len(tasks), len(
        {os.path.dirname(m[2]) for m in manifest})))

    def make(task):
        cmd, src, rel = task
        dest = os.path.join(root, rel)
        if cmd is None:
            shutil.copyfile(src, dest)
        else:
            # Exit 3 is success with warnings (qpdf is strict about some
            # producers' fonts); the page check below catches a bad file.
            done = subprocess.run(["qpdf"] + cmd + [dest], stdout=subprocess.DEVNULL)
            if done.returncode not in (0, 3):
                raise RuntimeError("qpdf failed: %s" % " ".join(cmd))

    parallel(make, tasks)

    log("checking every PDF file's pages with pdfinfo")
    pdfs = [m for m in manifest if m[0] == "PDF"]
    counted = parallel(lambda m: pdf_pages(os.path.join(root, m[2])), pdfs)
    for m, pages in zip(pdfs, counted):
        if m[1] != pages:
            raise RuntimeError("%s: %d pages, expected %d" % (m[2], pages, m[1]))

    with open(os.path.join(root, "manifest.tsv"), "w", encoding="utf-8") as f:
        f.write("kind\tpages\tbytes\tpath\n")
        for kind, pages, rel in manifest:
            size = os.path.getsize(os.path.join(root, rel))
            f.write("%s\t%d\t%d\t%s\n" % (kind, pages, size, rel))


if __name__ == "__main__":
    main()
