#!/usr/bin/env python3
"""Writes a PDF of about SIZE bytes made as large PDF files are: a page tree,
and per page a small content stream and one large image whose data is as
random as compressed data is (scans, photographs). The marks the estimate
looks for stand only in the few object dictionaries; the bulk is stream data
with the stray '/', '<' and '>' bytes that random bytes hold.

    big_pdf.py FILE SIZE [--dense]

With --dense the file is instead one mark-dense body: a page object every
few dozen bytes, the worst case for the scan's search. The random bytes come
from a fixed seed, so that two runs write the same file. Prints the number of
pages a reader of the document finds.
"""
import random
import sys

IMAGE = 10 << 20  # bytes of image data per page


def write_realistic(out, size):
    rng = random.Random(22)
    pages = max(1, size // (IMAGE + 600))
    offsets = []

    def begin(number):
        offsets.append(out.tell())
        out.write(b"%d 0 obj\n" % number)

    out.write(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    begin(1)
    out.write(b"<< /Type /Catalog /Pages 2 0 R >>\nendobj\n")
    kids = b" ".join(b"%d 0 R" % (3 + 3 * i) for i in range(pages))
    begin(2)
    out.write(b"<< /Type /Pages /Kids [" + kids + b"] /Count %d >>\nendobj\n" % pages)
    fixed = out.tell() + pages * 560 + 200 + 20 * (3 * pages + 3)
    image = max(1024, (size - fixed) // pages)
    content = b"q 612 0 0 792 0 0 cm /Im0 Do Q\n"
    for i in range(pages):
        page, stream, picture = 3 + 3 * i, 4 + 3 * i, 5 + 3 * i
        begin(page)
        out.write(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]\n"
                  b"   /Resources << /XObject << /Im0 %d 0 R >> >> /Contents %d 0 R >>\n"
                  b"endobj\n" % (picture, stream))
        begin(stream)
        out.write(b"<< /Length %d >>\nstream\n" % len(content) + content + b"endstream\nendobj\n")
        begin(picture)
        out.write(b"<< /Type /XObject /Subtype /Image /Width 2480 /Height 3508\n"
                  b"   /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode"
                  b" /Length %d >>\nstream\n" % image)
        left = image
        while left > 0:
            piece = min(left, 4 << 20)
            out.write(rng.randbytes(piece))
            left -= piece
        out.write(b"\nendstream\nendobj\n")
    xref = out.tell()
    out.write(b"xref\n0 %d\n0000000000 65535 f \n" % (len(offsets) + 1))
    for offset in offsets:
        out.write(b"%010d 00000 n \n" % offset)
    out.write(b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n"
              % (len(offsets) + 1, xref))
    return pages


def write_dense(out, size):
    out.write(b"%PDF-1.4\n")
    record = b"1 0 obj << /Type /Page /Parent 2 0 R >> endobj\n"
    block = record * ((1 << 20) // len(record))
    left = size - out.tell()
    while left > 0:
        piece = block[:left]
        out.write(piece)
        left -= len(piece)
    return size // len(record)


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: big_pdf.py FILE SIZE [--dense]")
    path, size = sys.argv[1], int(sys.argv[2])
    with open(path, "wb") as out:
        pages = write_dense(out, size) if "--dense" in sys.argv[3:] else write_realistic(out, size)
    print(pages)


if __name__ == "__main__":
    main()
