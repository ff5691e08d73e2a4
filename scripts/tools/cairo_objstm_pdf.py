#!/usr/bin/env python3
"""Writes a one-page PDF laid out as cairo's PDF surface lays out a tagged
document when it uses object streams:

- every stream's /Length is an indirect reference to an integer object
  written just after the stream ("N 0 obj\\n   LEN\\nendobj");
- the catalogue, the page tree, the page and OBJECTS small structure
  elements are held by one object stream (/N is their number), whose offset
  table is as long as such a stream's is (about 14 bytes an object);
- the file ends with one cross-reference stream, whose /Length names the
  object numbered /Size: an object that no section lists, written after the
  cross-reference stream itself. Readers that resolve the length through
  the cross-reference data cannot read the section (poppler reports no
  trailer); readers that look for "endstream" read it.

    scripts/tools/cairo_objstm_pdf.py OUT.pdf [OBJECTS] [CONTENT_BYTES]

OBJECTS defaults to 65539 (an object stream of /N 65542, as a real file
written by cairo has), CONTENT_BYTES to the page content stream's size
before compression (default: enough to make the file about 1.5 MB).
"""
import random
import sys
import zlib


def main():
    out = sys.argv[1]
    elements = int(sys.argv[2]) if len(sys.argv) > 2 else 65539
    content_bytes = int(sys.argv[3]) if len(sys.argv) > 3 else -1
    rng = random.Random(36)

    pdf = bytearray(b"%PDF-1.7\n%\xb5\xed\xae\xfb\n")
    offsets = {}  # object number -> file offset (type 1)
    next_id = [1]

    def new_id():
        n = next_id[0]
        next_id[0] += 1
        return n

    def begin(num):
        offsets[num] = len(pdf)
        pdf.extend(b"%d 0 obj\n" % num)

    def stream(num, extra, data):
        """A compressed stream with its /Length in the object after it."""
        length_id = new_id()
        packed = zlib.compress(data, 6)
        begin(num)
        pdf.extend(b"<< /Length %d 0 R\n   /Filter /FlateDecode\n" % length_id)
        pdf.extend(extra)
        pdf.extend(b">>\nstream\n")
        pdf.extend(packed)
        pdf.extend(b"\nendstream\nendobj\n")
        begin(length_id)
        pdf.extend(b"   %d\nendobj\n" % len(packed))

    pages_id = new_id()  # cairo allocates the page tree first
    catalog_id = new_id()
    page_id = new_id()
    struct_root_id = new_id()
    content_id = new_id()

    # The page content: text runs, one marked-content span per element, so
    # that it compresses about as well as a real page of text does.
    if content_bytes < 0:
        content_bytes = 2600000 if elements > 1000 else 20000
    ops = bytearray()
    words = [b"".join(bytes([97 + rng.randrange(26)]) for _ in range(rng.randrange(2, 9)))
             for _ in range(4000)]
    mcid = 0
    while len(ops) < content_bytes:
        ops.extend(b"/Span <</MCID %d>> BDC BT /f-0-0 1 Tf 9.96 0 0 9.96 %d.%d %d.%d Tm [(%s)%d(%s)]TJ ET EMC\n"
                   % (mcid, rng.randrange(600), rng.randrange(100), rng.randrange(800),
                      rng.randrange(100), rng.choice(words), rng.randrange(-300, 300),
                      rng.choice(words)))
        mcid += 1
    stream(content_id, b"", bytes(ops))

    # The compressed objects: catalogue, page tree, page, structure tree.
    compressed = []  # (number, text)
    first_element = next_id[0]
    element_ids = [new_id() for _ in range(elements)]
    compressed.append((catalog_id, b"<< /Type /Catalog\n   /Pages %d 0 R\n   /MarkInfo << /Marked true >>\n"
                       b"   /StructTreeRoot %d 0 R\n>>" % (pages_id, struct_root_id)))
    compressed.append((pages_id, b"<< /Type /Pages\n   /Kids [ %d 0 R ]\n   /Count 1\n>>" % page_id))
    compressed.append((page_id, b"<< /Type /Page %% 1\n   /Parent %d 0 R\n   /MediaBox [ 0 0 595.275591 841.889764 ]\n"
                       b"   /Contents %d 0 R\n   /Group <<\n      /Type /Group\n      /S /Transparency\n"
                       b"      /I true\n      /CS /DeviceRGB\n   >>\n   /Resources << >>\n"
                       b"   /StructParents 0\n>>" % (pages_id, content_id)))
    for i, num in enumerate(element_ids):
        parent = struct_root_id if i < 16 else first_element + (i - 16) // 4096
        compressed.append((num, b"<< /Type /StructElem\n   /S /Span\n   /P %d 0 R\n   /Pg %d 0 R\n"
                           b"   /K %d\n>>" % (parent, page_id, i)))
    kids = b" ".join(b"%d 0 R" % n for n in element_ids[:16])
    struct_root = (b"<< /Type /StructTreeRoot\n   /K [ %s ]\n>>" % kids)
    objstm_id = new_id()

    table = bytearray()
    body = bytearray()
    for num, text in compressed:
        table.extend(b"%d %d " % (num, len(body)))
        body.extend(text)
        body.extend(b"\n")
    stream(objstm_id, b"   /Type /ObjStm\n   /N %d\n   /First %d\n" % (len(compressed), len(table)),
           bytes(table + body))
    # The structure tree root is written on its own (cairo leaves some
    # objects out of the object stream).
    begin(struct_root_id)
    pdf.extend(struct_root + b"\nendobj\n")
    info_id = new_id()
    begin(info_id)
    pdf.extend(b"<< /Producer (cairo 1.18.0 (https://cairographics.org))\n"
               b"   /CreationDate (D:20240101120000Z)\n>>\nendobj\n")

    # The cross-reference stream: /Size is counted before the stream's own
    # length object is made, so that object is not listed.
    xref_id = new_id()
    size = next_id[0]
    xref_offset = len(pdf)
    offsets[xref_id] = xref_offset
    in_stream = {num: i for i, (num, _) in enumerate(compressed)}
    offset_bytes = max(1, (xref_offset.bit_length() + 7) // 8)
    index_bytes = max(1, (len(compressed).bit_length() + 7) // 8)
    rows = bytearray()
    for num in range(size):
        if num in offsets:
            rows.extend(b"\x01" + offsets[num].to_bytes(offset_bytes, "big") + b"\x00" * index_bytes)
        elif num in in_stream:
            rows.extend(b"\x02" + objstm_id.to_bytes(offset_bytes, "big")
                        + in_stream[num].to_bytes(index_bytes, "big"))
        else:
            rows.extend(b"\x00" + b"\x00" * offset_bytes + b"\xff" * index_bytes)
    length_id = new_id()
    assert length_id == size
    packed = zlib.compress(bytes(rows), 6)
    pdf.extend(b"%d 0 obj\n<< /Length %d 0 R\n   /Filter /FlateDecode\n   /Type /XRef\n   /Size %d\n"
               b"   /W [1 %d %d]\n   /Root %d 0 R\n   /Info %d 0 R\n>>\nstream\n"
               % (xref_id, length_id, size, offset_bytes, index_bytes, catalog_id, info_id))
    pdf.extend(packed)
    pdf.extend(b"\nendstream\nendobj\n")
    pdf.extend(b"%d 0 obj\n   %d\nendobj\n" % (length_id, len(packed)))
    pdf.extend(b"startxref\n%d\n%%%%EOF\n" % xref_offset)
    with open(out, "wb") as f:
        f.write(pdf)
    print("%s: %d bytes, object stream /N %d, offset table %d bytes, %d objects"
          % (out, len(pdf), len(compressed), len(table), size - 1))


if __name__ == "__main__":
    main()
