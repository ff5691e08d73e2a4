#!/usr/bin/env python3
"""Rewrites a compound file (a .ppt) as other real writers leave theirs.
Development tool of scripts/make_exact_test_data.sh; not part of the program.

    cfb_variant.py root-named-r IN OUT

root-named-r: the root directory entry named "R", its name length 2 bytes
(no room for the terminator), as some writers of the decks in Apache POI's
test data leave it. Readers never look the root up by name.
"""
import struct
import sys


def main():
    mode, source, target = sys.argv[1:4]
    data = bytearray(open(source, "rb").read())
    sector = 1 << struct.unpack_from("<H", data, 0x1E)[0]
    directory = sector + struct.unpack_from("<I", data, 0x30)[0] * sector
    if mode != "root-named-r" or data[directory + 0x42] != 5:
        sys.exit("usage: cfb_variant.py root-named-r IN OUT (IN a compound file)")
    data[directory:directory + 64] = "R".encode("utf-16-le").ljust(64, b"\0")
    struct.pack_into("<H", data, directory + 0x40, 2)
    open(target, "wb").write(data)


if __name__ == "__main__":
    main()
