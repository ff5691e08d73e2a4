#!/usr/bin/env python3
"""Writes the PDFs of tests/test_pdf_page_colours_found.cpp into a folder, a
file a case, so that the renderers can be held to the answers the test
expects; then, with --check, renders each with Ghostscript and pdftoppm at
72 dpi and prints what they see page by page (colour where three pixels have
R, G and B more than 6% apart, as bench/colour_vs_renderers.sh counts them).

    colour_cases_pdf.py [--check] DIR

The JPEG photograph is made by ImageMagick's convert; everything else here.
"""
import os
import subprocess
import sys
import tempfile
import zlib

BOX = " 100 100 200 200 re f"
HELVETICA = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
FULL_PAGE = "q 595 0 0 842 0 0 cm /Im Do Q"
IMAGE_ON_FIRST = "<< /XObject << /Im 9 0 R >> >>"
OPACITY = b"<< /Type /ExtGState /ca 0.3 /CA 0.3 >>"
GS = "<< /ExtGState << /G0 5 0 R >> >>"
FONT = "<< /Font << /F1 5 0 R >> >>"
SHADING = "<< /Shading << /Sh0 5 0 R >> >>"


def stream(data, entries=b""):
    if isinstance(data, str):
        data = data.encode()
    return b"<< /Length %d %s >>\nstream\n%s\nendstream" % (len(data), entries, data)


def pdf(pages, shared=()):
    """A4 pages of (content, resources); shared objects from 3 + 2 * pages."""
    kids = b" ".join(b"%d 0 R" % (3 + 2 * i) for i in range(len(pages)))
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
               b"<< /Type /Pages /Kids [%s] /Count %d >>" % (kids, len(pages))]
    for i, (content, resources) in enumerate(pages):
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources %s "
                       b"/Contents %d 0 R >>" % (resources.encode(), 4 + 2 * i))
        objects.append(stream(content))
    objects.extend(shared)
    out = b"%PDF-1.4\n"
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body)
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return out


def sampled_shading(start, end):
    return [b"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [100 0 300 0] /Extend [true true] "
            b"/Function 6 0 R >>",
            stream(bytes.fromhex(start + end),
                   b"/FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [2] "
                   b"/BitsPerSample 8 /Order 3")]


def image(width, height, data, filter_name):
    return stream(data, b"/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB "
                        b"/BitsPerComponent 8 /Filter /%s" % (width, height, filter_name))


def cases(work):
    scan_then = [(FULL_PAGE, IMAGE_ON_FIRST), ("1 0 0 rg" + BOX, "<< >>"), ("0 g" + BOX, "<< >>")]
    photo = subprocess.run(["convert", "-size", "4032x3024", "xc:rgb(120,120,120)", "-quality", "75",
                            "jpg:-"], check=True, capture_output=True).stdout
    return [
        ("outside-clip", "mono",
         pdf([("q 0 0 100 100 re W n 0 g 0 0 100 100 re f 1 0 0 rg 200 200 100 100 re f Q", "<< >>")])),
        ("off-page", "mono", pdf([("1 0 0 rg -300 -300 200 200 re f 0 g" + BOX, "<< >>")])),
        ("partly-clipped", "colour", pdf([("q 0 0 150 150 re W n 1 0 0 rg" + BOX + " Q", "<< >>")])),
        ("red-spaces", "mono", pdf([("1 0 0 rg BT /F1 12 Tf 100 100 Td (   ) Tj ET", FONT)], [HELVETICA])),
        ("red-text-spaces", "colour",
         pdf([("1 0 0 rg BT /F1 12 Tf 100 100 Td ( a ) Tj ET", FONT)], [HELVETICA])),
        ("pale-30-percent", "mono", pdf([("/G0 gs 0.76 0.87 0.92 rg" + BOX, GS)], [OPACITY])),
        ("red-30-percent", "colour", pdf([("/G0 gs 1 0 0 rg" + BOX, GS)], [OPACITY])),
        ("grey-sampled-gradient", "mono", pdf([("/Sh0 sh", SHADING)], sampled_shading("404040", "ffffff"))),
        ("blue-sampled-gradient", "colour", pdf([("/Sh0 sh", SHADING)], sampled_shading("4472c4", "ffffff"))),
        ("scan-300dpi-then-red-black", "mono colour mono",
         pdf(scan_then, [image(2480, 3508, zlib.compress(bytes(2480 * 3508 * 3)), b"FlateDecode")])),
        ("photo-12mp-then-red-black", "mono colour mono",
         pdf(scan_then, [image(4032, 3024, photo, b"DCTDecode")])),
    ]


def colour_pixels(ppm):
    with open(ppm, "rb") as f:
        data = f.read()
    # P6, width, height, maxval, then the samples; Ghostscript puts a
    # comment line among them.
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace() or data[at:at + 1] == b"#":
            if data[at:at + 1] == b"#":
                at = data.index(b"\n", at)
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    samples = data[at + 1:]
    tolerance = 0.06 * 255
    return sum(1 for i in range(0, len(samples), 3)
               if max(samples[i:i + 3]) - min(samples[i:i + 3]) > tolerance)


def check(path):
    seen = {}
    with tempfile.TemporaryDirectory() as work:
        subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=ppmraw", "-r72",
                        "-o", os.path.join(work, "gs-%d.ppm"), path], check=True)
        subprocess.run(["pdftoppm", "-r", "72", path, os.path.join(work, "pp")], check=True)
        for name in sorted(os.listdir(work)):
            renderer, page = name[:-4].split("-")
            seen.setdefault(renderer, []).append(
                (int(page), "colour" if colour_pixels(os.path.join(work, name)) >= 3 else "mono"))
    return {renderer: " ".join(answer for _, answer in sorted(pages)) for renderer, pages in seen.items()}


def main():
    args = sys.argv[1:]
    run_check = "--check" in args
    args = [a for a in args if a != "--check"]
    if len(args) != 1:
        sys.exit("usage: colour_cases_pdf.py [--check] DIR")
    os.makedirs(args[0], exist_ok=True)
    for name, expected, data in cases(args[0]):
        path = os.path.join(args[0], name + ".pdf")
        with open(path, "wb") as f:
            f.write(data)
        if run_check:
            seen = check(path)
            print(f"{name}: expected {expected}; gs {seen.get('gs')}; pdftoppm {seen.get('pp')}")


if __name__ == "__main__":
    main()
