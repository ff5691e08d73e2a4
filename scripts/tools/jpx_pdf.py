#!/usr/bin/env python3
"""Writes a PDF of one JPEG 2000 image a page, for the colour reading's
tests: each image is made by opj_compress (libopenjp2-tools) from a flat
picture of one colour.

    jpx_pdf.py OUT.pdf

Page 1: red, JP2, /ColorSpace /DeviceRGB       -> colour
Page 2: grey in RGB, JP2, /DeviceRGB           -> mono
Page 3: red, JP2 without /ColorSpace (sRGB)    -> colour
Page 4: grey, one component, no /ColorSpace    -> mono
Page 5: red, raw codestream, 2048 x 2048       -> colour
"""
import os
import subprocess
import sys
import tempfile


def jpx(work, name, width, height, rgb, levels):
    """A JP2 file (or a raw codestream for .j2k) of one flat colour."""
    if len(rgb) == 1:
        source = os.path.join(work, name + ".pgm")
        header = b"P5\n%d %d\n255\n" % (width, height)
    else:
        source = os.path.join(work, name + ".ppm")
        header = b"P6\n%d %d\n255\n" % (width, height)
    with open(source, "wb") as f:
        f.write(header + bytes(rgb) * (width * height))
    target = os.path.join(work, name)
    subprocess.run(["opj_compress", "-i", source, "-o", target, "-n", str(levels)],
                   check=True, stdout=subprocess.DEVNULL)
    with open(target, "rb") as f:
        return f.read()


def main():
    out = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        images = [
            (jpx(work, "red.jp2", 16, 16, (200, 30, 30), 3), 16, "/ColorSpace /DeviceRGB "),
            (jpx(work, "grey.jp2", 16, 16, (128, 128, 128), 3), 16, "/ColorSpace /DeviceRGB "),
            (jpx(work, "srgb.jp2", 16, 16, (200, 30, 30), 3), 16, ""),
            (jpx(work, "gray.jp2", 16, 16, (128,), 3), 16, ""),
            (jpx(work, "big.j2k", 2048, 2048, (200, 30, 30), 6), 2048, "/ColorSpace /DeviceRGB "),
        ]
    pages = len(images)
    objects = ["<< /Type /Catalog /Pages 2 0 R >>",
               "<< /Type /Pages /Kids [%s] /Count %d >>"
               % (" ".join("%d 0 R" % (3 + 3 * i) for i in range(pages)), pages)]
    body = []
    for i, (data, side, space) in enumerate(images):
        page, content, image = 3 + 3 * i, 4 + 3 * i, 5 + 3 * i
        draw = b"q 500 0 0 500 50 50 cm /Im Do Q"
        body.append((page, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] "
                     b"/Resources << /XObject << /Im %d 0 R >> >> /Contents %d 0 R >>"
                     % (image, content)))
        body.append((content, b"<< /Length %d >>\nstream\n%s\nendstream" % (len(draw), draw)))
        body.append((image, b"<< /Type /XObject /Subtype /Image /Width %d /Height %d %s"
                     b"/BitsPerComponent 8 /Filter /JPXDecode /Length %d >>\nstream\n%s\nendstream"
                     % (side, side, space.encode(), len(data), data)))
    numbered = [(1, objects[0].encode()), (2, objects[1].encode())] + body
    numbered.sort()
    pdf = bytearray(b"%PDF-1.5\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, text in numbered:
        offsets.append(len(pdf))
        pdf += b"%d 0 obj\n%s\nendobj\n" % (number, text)
    xref = len(pdf)
    pdf += b"xref\n0 %d\n0000000000 65535 f \n" % (len(numbered) + 1)
    for offset in offsets:
        pdf += b"%010d 00000 n \n" % offset
    pdf += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(numbered) + 1, xref)
    with open(out, "wb") as f:
        f.write(pdf)


if __name__ == "__main__":
    main()
