"""The agreement table of bench/colour_vs_renderers.sh: --colour's pages
against the pages where Ghostscript and pdftoppm agree.

    colour_agreement.py FILES.txt OURS.json RENDER_DIR
"""
import json
import os
import sys

# A rendered page is colour where more than this share of its pixels (and at
# least kLeast) are beyond the tolerance.
kShare = float(os.environ.get("COLOUR_SHARE", "0"))
kLeast = int(os.environ.get("COLOUR_LEAST", "3"))


def ranges_to_pages(text):
    pages = set()
    for part in filter(None, text.split(",")):
        first, _, last = part.partition("-")
        pages.update(range(int(first), int(last or first) + 1))
    return pages


def rendered(path):
    pages = {}
    if not os.path.exists(path):
        return None
    with open(path) as f:
        for line in f:
            _, page, off, total = line.split()
            off, total = int(off), int(total)
            if total <= 0:
                continue
            pages[int(page)] = off >= kLeast and off > kShare * total
    return pages


def main():
    files_txt, ours_json, render_dir = sys.argv[1:4]
    files = [line.rstrip("\n") for line in open(files_txt)]
    ours = {}
    for record in json.load(open(ours_json))["files"]:
        ours[record["path"]] = record
    table = {}
    disagree = []
    renderers_differ = 0
    not_rendered = 0
    for index, path in enumerate(files, 1):
        record = ours.get(path)
        gs = rendered(os.path.join(render_dir, str(index), "gs.txt"))
        pp = rendered(os.path.join(render_dir, str(index), "pp.txt"))
        if record is None or gs is None or pp is None:
            not_rendered += 1
            continue
        colour = ranges_to_pages(record.get("colour_pages", ""))
        unknown = record.get("colour", {}).get("unknown", 0)
        for page in range(1, record["pages"] + 1):
            if page not in gs or page not in pp:
                continue
            if gs[page] != pp[page]:
                renderers_differ += 1
                continue
            theirs = "colour" if gs[page] else "mono"
            if page in colour:
                mine = "colour"
            elif unknown:
                # Which of the pages not colour are unknown the report does
                # not say: a file with any is held only by its colour pages.
                mine = "unknown (file)"
            else:
                mine = "mono"
            table[(mine, theirs)] = table.get((mine, theirs), 0) + 1
            if mine in ("colour", "mono") and mine != theirs:
                disagree.append((path, page, mine, theirs))
    decided = sum(n for (mine, _), n in table.items() if mine in ("colour", "mono"))
    agreed = sum(n for (mine, theirs), n in table.items() if mine == theirs)
    print("== agreement with the renderers (pages where gs and pdftoppm agree)")
    print(f"{'--colour':>16} | {'rendered colour':>15} | {'rendered mono':>13}")
    for mine in ("colour", "mono", "unknown (file)"):
        print(f"{mine:>16} | {table.get((mine, 'colour'), 0):>15} | {table.get((mine, 'mono'), 0):>13}")
    if decided:
        print(f"agreement: {agreed} of {decided} pages decided both ways, "
              f"{100.0 * agreed / decided:.2f}%")
    print(f"pages where the renderers differ: {renderers_differ}; "
          f"files not rendered or not read: {not_rendered}")
    print("== pages that disagree (file page ours renderers)")
    for path, page, mine, theirs in disagree:
        print(f"{path} {page} {mine} {theirs}")


if __name__ == "__main__":
    main()
