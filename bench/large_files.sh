#!/usr/bin/env bash
# Times the raw-byte estimate on single large files against reading them with
# cat, and takes the peak memory of each run, with and without an address-
# space limit of 1 GB:
#   bench/large_files.sh [SIZE...]      sizes in bytes, default 1 GB and 3 GiB
# For each size it makes one PDF and one PPT file in a folder of its own
# (under TMPDIR, removed afterwards): real bytes, a page object or a slide
# record every few kilobytes, so that the scan has work to do; then runs
# `cat` and `leaftally-cli --jobs 1` and with the default jobs, each five
# times after a warm-up, and prints the median seconds, GiB/s and peak RSS.
# Needs /usr/bin/time (Debian `time`) and prlimit (util-linux); the CLI from
# LEAFTALLY_CLI or the release build (built when missing).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
cli=${LEAFTALLY_CLI:-$repo/build/release/cli/leaftally-cli}
if [ ! -x "$cli" ]; then
  cmake --preset release -S "$repo" >/dev/null
  cmake --build "$repo/build/release" --target leaftally-cli >/dev/null
fi
[ -x /usr/bin/time ] || { echo "large_files.sh: needs /usr/bin/time (apt-get install time)" >&2; exit 2; }
sizes=("$@")
[ "${#sizes[@]}" -gt 0 ] || sizes=(1000000000 3221225472)

work=$(mktemp -d "${TMPDIR:-/tmp}/leaftally-large-XXXXXX")
trap 'rm -rf "$work"' EXIT
# Everything runs in the scratch folder: nothing a command writes where it
# stands can land in the checkout.
cli=$(realpath "$cli")
cd "$work"

# Writes SIZE bytes of KIND into FILE: a header, then 4 KiB chunks that each
# hold a page object (PDF) or a SlidePersistAtom (PPT) followed by bytes as
# random as a compressed stream's, so that the scan meets what real files
# hold: stray '/', '<' and record-like bytes, and a match every 4 KiB.
make_file() {
  python3 - "$1" "$2" "$3" <<'PY2'
import random, struct, sys
kind, size, path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
if kind == "pdf":
    head = b"%PDF-1.4\n"
    record = b"1 0 obj << /Type /Page /Parent 2 0 R >> endobj\n"
else:
    head = struct.pack("<HHI", 0x0001, 1001, 40) + bytes(40)  # a DocumentAtom header
    record = struct.pack("<HHI", 0, 1011, 20) + struct.pack("<IIiII", 256, 4, 0, 7, 0)
noise = random.Random(1).randbytes(1 << 20)
block = b"".join(record + noise[i * 4096:(i + 1) * 4096 - len(record)] for i in range(256))
with open(path, "wb") as out:
    out.write(head)
    left = size - len(head)
    while left > 0:
        piece = block[:left]
        out.write(piece)
        left -= len(piece)
PY2
}

# Median of five timed runs after one warm-up: "seconds peak_kib".
measure() {
  local runs=() line
  "$@" >/dev/null 2>&1 || true
  for _ in 1 2 3 4 5; do
    /usr/bin/time -o "$work/time" -f "%e %M" "$@" >/dev/null 2>&1 || true
    line=$(tail -n 1 "$work/time")
    runs+=("$line")
  done
  printf '%s\n' "${runs[@]}" | sort -n | sed -n 3p
}

printf '%-5s %12s  %-28s %8s %8s %10s\n' kind bytes command seconds GiB/s peak_MiB
for size in "${sizes[@]}"; do
  for kind in pdf ppt; do
    dir=$work/$kind-$size
    mkdir -p "$dir"
    make_file "$kind" "$size" "$dir/big.$kind"
    for name in cat jobs1 default limited; do
      case $name in
        cat) cmd=(cat "$dir/big.$kind") ;;
        jobs1) cmd=("$cli" --jobs 1 --no-progress "$dir") ;;
        default) cmd=("$cli" --no-progress "$dir") ;;
        limited) cmd=(prlimit --as=1000000000 "$cli" --no-progress "$dir") ;;
      esac
      read -r seconds kib < <(measure "${cmd[@]}")
      # No '>' among printf's arguments: some awks take it for a redirection
      # (this one once wrote the rate into a file named 0).
      rate=$(awk -v b="$size" -v s="$seconds" 'BEGIN { r = 0; if (s + 0 != 0) r = b / s / 1073741824; printf "%.2f", r }')
      printf '%-5s %12s  %-28s %8s %8s %10.1f\n' "$kind" "$size" "$name" "$seconds" "$rate" \
        "$(awk -v k="$kib" 'BEGIN { print k / 1024 }')"
    done
    rm -rf "$dir"
  done
done
