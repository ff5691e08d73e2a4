#!/usr/bin/env python3
"""Writes a tree of small files: a third tiny PDF files, a third PPT-named
files of 64 zero bytes, a third text notes, 100 to a folder, in folders
dNNN/eNNN (10,000 files to a dNNN).

    small_tree.py DIR FILES

The files are stand-ins, not documents a reader would open: the tree measures
the cost of walking and opening many files, not of reading pages.
"""
import os
import sys

PDF = (b"%PDF-1.4\n1 0 obj << /Type /Pages /Kids [2 0 R] /Count 1 >> endobj\n"
       b"2 0 obj << /Type /Page /Parent 1 0 R >> endobj\n%%EOF\n")
PPT = bytes(64)
NOTE = b"note\n"


def main():
    root, count = sys.argv[1], int(sys.argv[2])
    for i in range(count):
        folder = os.path.join(root, "d%03d" % (i // 10000), "e%03d" % ((i // 100) % 100))
        if i % 100 == 0:
            os.makedirs(folder, exist_ok=True)
        name, data = [("f%d.pdf" % i, PDF), ("f%d.ppt" % i, PPT), ("f%d.txt" % i, NOTE)][i % 3]
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
