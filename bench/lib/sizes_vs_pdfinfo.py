#!/usr/bin/env python3
"""Compares the sizes column of an `--exact --sizes` CSV with pdfinfo's.

    sizes_vs_pdfinfo.py OURS.csv

See bench/sizes_vs_pdfinfo.sh.
"""
import collections
import concurrent.futures
import csv
import os
import re
import subprocess
import sys

INCH = 25.4
SHEETS = [
    ("A0", 841, 1189), ("A1", 594, 841), ("A2", 420, 594), ("A3", 297, 420),
    ("A4", 210, 297), ("A5", 148, 210), ("A6", 105, 148), ("B4", 250, 353),
    ("B5", 176, 250), ("Letter", 8.5 * INCH, 11 * INCH),
    ("Legal", 8.5 * INCH, 14 * INCH), ("Tabloid", 11 * INCH, 17 * INCH),
    ("Executive", 7.25 * INCH, 10.5 * INCH),
    ("Screen 4x3", 7.5 * INCH, 10 * INCH), ("Screen 16x9", 5.625 * INCH, 10 * INCH),
    ("Screen 16x10", 6.25 * INCH, 10 * INCH),
    ("Widescreen", 7.5 * INCH, 40.0 / 3 * INCH),
]
SIZE = re.compile(r"^Page\s+\d+\s+size:\s+([0-9.]+) x ([0-9.]+) pts", re.M)


def name(width, height):
    if width <= 0 or height <= 0:
        return "unknown"
    shorter = min(width, height) * INCH / 72
    longer = max(width, height) * INCH / 72
    best, best_off = None, 0
    for sheet, s, l in SHEETS:
        off = max(abs(shorter - s), abs(longer - l))
        if off <= 2.0 + 1e-9 and (best is None or off < best_off):
            best, best_off = sheet, off
    if best:
        return best
    return "%dx%d mm" % (max(round(shorter), 1), max(round(longer), 1))


def pdfinfo_sizes(path, pages):
    try:
        out = subprocess.run(["pdfinfo", "-f", "1", "-l", str(pages), path],
                             capture_output=True, timeout=10).stdout.decode("latin-1")
    except subprocess.TimeoutExpired:
        return None
    sizes = collections.Counter(name(float(w), float(h)) for w, h in SIZE.findall(out))
    return sizes if sum(sizes.values()) == pages else None


def parse(cell):
    tally = collections.Counter()
    for part in filter(None, cell.split(";")):
        size, _, pages = part.rpartition(":")
        tally[size] += int(pages)
    return tally


def main():
    with open(sys.argv[1], newline="", encoding="utf-8", errors="surrogateescape") as f:
        rows = [r for r in csv.DictReader(f) if r["type"] == "PDF"]
    exact = [r for r in rows if r["counted"] == "exact"]
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 2) as pool:
        theirs = list(pool.map(lambda r: pdfinfo_sizes(r["path"], int(r["pages"])), exact))
    compared = agree = 0
    pages = 0
    differ = []
    for row, their in zip(exact, theirs):
        if their is None:
            continue
        compared += 1
        ours = parse(row["sizes"])
        if ours == their:
            agree += 1
            pages += int(row["pages"])
        else:
            differ.append((row["path"], dict(ours), dict(their)))
    print("PDF files: %d, counted exactly: %d, read by pdfinfo with the same page count: %d"
          % (len(rows), len(exact), compared))
    print("sizes equal to pdfinfo's: %d of %d files (%d pages)" % (agree, compared, pages))
    for path, ours, their in differ:
        print("  %s\n    ours:    %s\n    pdfinfo: %s" % (path, ours, their))


if __name__ == "__main__":
    main()
