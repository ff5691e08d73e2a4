#!/usr/bin/env python3
"""Writes the hand-made PDF samples of the exact counter's tests.

Development tool of scripts/make_exact_test_data.sh, not part of the program.

  pdf_variant.py incremental IN OUT   appends an update with three new pages to
                                      IN (a PDF with a classic xref table and
                                      no object streams): new page objects, a
                                      new version of the page tree root, an
                                      xref section and a trailer with /Prev
  pdf_variant.py broken-xref IN OUT   shifts every xref offset of IN and makes
                                      startxref point nowhere
  pdf_variant.py deep-tree OUT        27 pages under a page tree four levels
                                      deep (root, 3 nodes, 9 nodes, pages)
"""
import re
import sys


def square(i):
    """A content stream: one filled square whose position tells pages apart."""
    data = b"0 0 1 rg %d %d 120 120 re f\n" % (40 + 20 * (i % 20), 40 + 25 * (i % 25))
    return b"<< /Length %d >>\nstream\n" % len(data) + data + b"endstream"


def xref_section(entries):
    """entries: {object number: offset}, written in runs of consecutive numbers."""
    out = b"xref\n"
    numbers = sorted(entries)
    start = 0
    while start < len(numbers):
        end = start
        while end + 1 < len(numbers) and numbers[end + 1] == numbers[end] + 1:
            end += 1
        out += b"%d %d\n" % (numbers[start], end - start + 1)
        for n in numbers[start:end + 1]:
            if entries[n] is None:
                out += b"0000000000 65535 f \n"
            else:
                out += b"%010d 00000 n \n" % entries[n]
        start = end + 1
    return out


def last_trailer(data):
    found = list(re.finditer(rb"trailer\s*<<(.*?)>>\s*startxref\s*(\d+)", data, re.S))
    if not found:
        sys.exit("no classic trailer")
    return found[-1].group(1), int(found[-1].group(2))


def object_body(data, number):
    found = re.search(rb"(?<![0-9])%d 0 obj\s*(.*?)\s*endobj" % number, data, re.S)
    if not found:
        sys.exit("object %d not found" % number)
    return found.group(1)


def incremental(src, dst):
    data = open(src, "rb").read()
    if not data.endswith(b"\n"):
        data += b"\n"
    trailer, startxref = last_trailer(data)
    size = int(re.search(rb"/Size\s+(\d+)", trailer).group(1))
    root = int(re.search(rb"/Root\s+(\d+)\s+0\s+R", trailer).group(1))
    pages = int(re.search(rb"/Pages\s+(\d+)\s+0\s+R", object_body(data, root)).group(1))
    tree = object_body(data, pages)
    kids = re.search(rb"/Kids\s*\[(.*?)\]", tree, re.S).group(1).strip()
    count = int(re.search(rb"/Count\s+(\d+)", tree).group(1))

    added = 3
    page_numbers = [size + 2 * i for i in range(added)]
    update = b""
    entries = {0: None}
    for i, number in enumerate(page_numbers):
        entries[number] = len(data) + len(update)
        update += (b"%d 0 obj\n<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] "
                   b"/Resources << >> /Contents %d 0 R >>\nendobj\n" % (number, pages, number + 1))
        entries[number + 1] = len(data) + len(update)
        update += b"%d 0 obj\n" % (number + 1) + square(i) + b"\nendobj\n"
    new_kids = kids + b" " + b" ".join(b"%d 0 R" % n for n in page_numbers)
    new_tree = re.sub(rb"/Kids\s*\[.*?\]", lambda _: b"/Kids [" + new_kids + b"]", tree,
                      flags=re.S)
    new_tree = re.sub(rb"/Count\s+\d+", b"/Count %d" % (count + added), new_tree)
    entries[pages] = len(data) + len(update)
    update += b"%d 0 obj\n" % pages + new_tree + b"\nendobj\n"

    xref_offset = len(data) + len(update)
    update += xref_section(entries)
    keep = re.sub(rb"/(Size|Prev)\s+\d+", b"", trailer).strip()
    update += (b"trailer\n<< " + keep + b" /Size %d /Prev %d >>\nstartxref\n%d\n%%%%EOF\n"
               % (size + 2 * added, startxref, xref_offset))
    open(dst, "wb").write(data + update)


def broken_xref(src, dst):
    data = open(src, "rb").read()
    _, startxref = last_trailer(data)
    table = re.compile(rb"(\d{10}) (\d{5}) n")

    def shift(entry):
        return b"%010d %s n" % (int(entry.group(1)) + 37, entry.group(2))

    head, tail = data[:startxref], data[startxref:]
    tail = table.sub(shift, tail)
    tail = re.sub(rb"startxref\s*\d+", b"startxref\n%d" % (startxref + 1000), tail)
    open(dst, "wb").write(head + tail)


def deep_tree(dst):
    objects = {}  # number -> body bytes
    objects[1] = b"<< /Type /Catalog /Pages 2 0 R >>"
    next_number = [3]

    def new_number():
        n = next_number[0]
        next_number[0] += 1
        return n

    page_index = [0]

    def build(number, parent, depth):
        """Object `number` is a node `depth` levels above the pages."""
        if depth == 0:
            contents = new_number()
            objects[contents] = square(page_index[0])
            page_index[0] += 1
            objects[number] = (b"<< /Type /Page /Parent %d 0 R /Resources << >> "
                               b"/Contents %d 0 R >>" % (parent, contents))
            return 1
        kids = [new_number() for _ in range(3)]
        count = sum(build(kid, number, depth - 1) for kid in kids)
        parent_entry = b" /Parent %d 0 R" % parent if parent else b""
        extra = b" /MediaBox [0 0 595 842]" if not parent else b""
        objects[number] = (b"<< /Type /Pages" + parent_entry + extra + b" /Kids [" +
                           b" ".join(b"%d 0 R" % k for k in kids) + b"] /Count %d >>" % count)
        return count

    build(2, 0, 3)
    out = b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"
    entries = {0: None}
    for number in sorted(objects):
        entries[number] = len(out)
        out += b"%d 0 obj\n" % number + objects[number] + b"\nendobj\n"
    xref_offset = len(out)
    out += xref_section(entries)
    out += (b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n"
            % (max(objects) + 1, xref_offset))
    open(dst, "wb").write(out)


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "incremental":
        incremental(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 4 and sys.argv[1] == "broken-xref":
        broken_xref(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 3 and sys.argv[1] == "deep-tree":
        deep_tree(sys.argv[2])
    else:
        sys.exit(__doc__)
