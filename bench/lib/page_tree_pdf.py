#!/usr/bin/env python3
"""Writes a PDF whose page tree or object streams are what costs an exact
count its time and memory, and prints the number of pages a reader finds
(or "none" where no reader should call the tree countable).

    page_tree_pdf.py FILE flat PAGES [--wrong-count] [--objstm]
    page_tree_pdf.py FILE deep LEVELS [--wrong-count]
    page_tree_pdf.py FILE shared LEVELS WIDTH
    page_tree_pdf.py FILE objstm OBJECTS [PAGES] [--wrong-count]

flat:   one root that lists every page (small page objects, as a tree of a
        million pages is about 50 MB); --wrong-count gives the root a /Count
        one too high, so the whole tree must be walked; --objstm keeps the
        pages in Flate-compressed object streams of 100 objects behind a
        cross-reference stream.
deep:   a chain of LEVELS page-tree nodes, each with one page and the next
        node as kids; --wrong-count spoils the root's /Count.
shared: LEVELS levels of WIDTH nodes; every node lists all WIDTH nodes of the
        level below as its kids, and each node of the last level one page:
        WIDTH ** LEVELS paths through a few dozen objects.
objstm: one object stream of OBJECTS objects (catalogue, page tree root,
        PAGES pages, the rest annotation dictionaries of a few random
        numbers), Flate-compressed, behind a cross-reference stream;
        --wrong-count spoils the root's /Count.
"""
import random
import sys
import zlib


class Writer:
    def __init__(self, out):
        self.out = out
        self.offsets = {}
        out.write(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")

    def obj(self, number, body):
        self.offsets[number] = self.out.tell()
        self.out.write(b"%d 0 obj\n" % number + body + b"\nendobj\n")

    def stream(self, number, dictionary, data):
        self.offsets[number] = self.out.tell()
        self.out.write(b"%d 0 obj\n<< %s /Length %d >>\nstream\n" % (number, dictionary, len(data)))
        self.out.write(data + b"\nendstream\nendobj\n")

    def table(self, root):
        size = max(self.offsets) + 1
        xref = self.out.tell()
        self.out.write(b"xref\n0 %d\n0000000000 65535 f \n" % size)
        self.out.write(b"".join(b"%010d 00000 n \n" % self.offsets[n] if n in self.offsets
                                else b"0000000000 65535 f \n" for n in range(1, size)))
        self.out.write(b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n"
                       % (size, root, xref))

    def xref_stream(self, root, compressed):
        """`compressed` maps object number -> (object stream, index)."""
        number = max(list(self.offsets) + list(compressed)) + 1
        offset = self.out.tell()
        self.offsets[number] = offset
        size = number + 1
        rows = bytearray()
        for n in range(size):
            if n in compressed:
                stream, index = compressed[n]
                rows += bytes([2]) + stream.to_bytes(4, "big") + index.to_bytes(3, "big")
            elif n in self.offsets:
                rows += bytes([1]) + self.offsets[n].to_bytes(4, "big") + bytes(3)
            else:
                rows += bytes([0]) + bytes(4) + b"\x00\xff\xff"
        data = zlib.compress(bytes(rows))
        self.out.write(b"%d 0 obj\n<< /Type /XRef /Size %d /W [1 4 3] /Root %d 0 R"
                       b" /Filter /FlateDecode /Length %d >>\nstream\n"
                       % (number, size, root, len(data)))
        self.out.write(data + b"\nendstream\nendobj\nstartxref\n%d\n%%%%EOF\n" % offset)


def object_stream(w, number, objects):
    """Writes object stream `number` holding `objects`, a list of
    (object number, body) pairs; returns {object number: (number, index)}."""
    table, data = [], bytearray()
    for number_in, body in objects:
        table.append(b"%d %d" % (number_in, len(data)))
        data += body + b"\n"
    head = b" ".join(table) + b"\n"
    packed = zlib.compress(head + bytes(data))
    w.stream(number, b"/Type /ObjStm /N %d /First %d /Filter /FlateDecode"
             % (len(objects), len(head)), packed)
    return {n: (number, i) for i, (n, _) in enumerate(objects)}


def flat(out, pages, wrong, objstm):
    w = Writer(out)
    w.obj(1, b"<< /Type /Catalog /Pages 2 0 R >>")
    kids = b" ".join(b"%d 0 R" % (3 + i) for i in range(pages))
    w.obj(2, b"<< /Type /Pages /Count %d /Kids [%s] >>" % (pages + wrong, kids))
    page = b"<</Type/Page/Parent 2 0 R>>"
    if not objstm:
        for i in range(pages):
            w.obj(3 + i, page)
        w.table(1)
        return pages
    compressed = {}
    next_stream = 3 + pages
    for start in range(0, pages, 100):
        members = [(3 + i, page) for i in range(start, min(pages, start + 100))]
        compressed.update(object_stream(w, next_stream, members))
        next_stream += 1
    w.xref_stream(1, compressed)
    return pages


def deep(out, levels, wrong):
    w = Writer(out)
    w.obj(1, b"<< /Type /Catalog /Pages 2 0 R >>")
    # Node k is object 2 + 2k, its page 3 + 2k; the last node has one page.
    for k in range(levels):
        node, page = 2 + 2 * k, 3 + 2 * k
        parent = b"" if k == 0 else b" /Parent %d 0 R" % (node - 2)
        count = levels - k + (wrong if k == 0 else 0)
        kids = b"%d 0 R" % page + (b" %d 0 R" % (node + 2) if k + 1 < levels else b"")
        w.obj(node, b"<< /Type /Pages%s /Count %d /Kids [%s] >>" % (parent, count, kids))
        w.obj(page, b"<< /Type /Page /Parent %d 0 R >>" % node)
    w.table(1)
    return levels


def shared(out, levels, width):
    w = Writer(out)
    w.obj(1, b"<< /Type /Catalog /Pages 2 0 R >>")

    def node(level, i):
        return 3 + level * width + i

    first = b" ".join(b"%d 0 R" % node(0, i) for i in range(width))
    w.obj(2, b"<< /Type /Pages /Count %d /Kids [%s] >>" % (width ** levels, first))
    pages = 3 + levels * width
    for level in range(levels):
        for i in range(width):
            if level + 1 < levels:
                kids = b" ".join(b"%d 0 R" % node(level + 1, j) for j in range(width))
                count = width ** (levels - level - 1)
            else:
                kids, count = b"%d 0 R" % (pages + i), 1
            w.obj(node(level, i), b"<< /Type /Pages /Count %d /Kids [%s] >>" % (count, kids))
    for i in range(width):
        w.obj(pages + i, b"<< /Type /Page /Parent %d 0 R >>" % node(levels - 1, i))
    w.table(1)
    return "none"


def big_objstm(out, objects, pages, wrong):
    rng = random.Random(20)
    w = Writer(out)
    members = [(1, b"<< /Type /Catalog /Pages 2 0 R >>"),
               (2, b"<< /Type /Pages /Count %d /Kids [%s] >>"
                % (pages + wrong, b" ".join(b"%d 0 R" % (3 + i) for i in range(pages))))]
    members += [(3 + i, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>")
                for i in range(pages)]
    for n in range(3 + pages, objects + 1):
        members.append((n, b"<< /Type /Annot /Subtype /Link /Rect [%d %d %d %d] /Border [0 0 0] >>"
                        % tuple(rng.randrange(10000) for _ in range(4))))
    stream = objects + 1
    compressed = object_stream(w, stream, members)
    w.xref_stream(1, compressed)
    return pages


def main():
    args = sys.argv[1:]
    flags = {a for a in args if a.startswith("--")}
    args = [a for a in args if not a.startswith("--")]
    if len(args) < 3:
        sys.exit(__doc__)
    path, kind, n = args[0], args[1], int(args[2])
    with open(path, "wb") as out:
        if kind == "flat":
            found = flat(out, n, int("--wrong-count" in flags), "--objstm" in flags)
        elif kind == "deep":
            found = deep(out, n, int("--wrong-count" in flags))
        elif kind == "shared":
            found = shared(out, n, int(args[3]) if len(args) > 3 else 10)
        elif kind == "objstm":
            found = big_objstm(out, n, int(args[3]) if len(args) > 3 else 10,
                               int("--wrong-count" in flags))
        else:
            sys.exit(__doc__)
    print(found)


if __name__ == "__main__":
    main()
