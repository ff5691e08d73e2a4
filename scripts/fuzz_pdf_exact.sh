#!/usr/bin/env bash
# Fuzzes the exact PDF counter for a while (default 60 seconds) under an RSS
# limit, seeded with the exact counter's samples and the hostile files of
# tests/hostile_files.cpp. Needs clang with libFuzzer (libclang-rt-14-dev).
# An input that runs longer than TIMEOUT seconds (default 5) is a finding,
# and each new slowest one over a second is reported (and kept, as slow-unit-*
# beside the crashes). SANITIZERS (default address,undefined) names the
# sanitizers: AddressSanitizer slows every input two- or threefold, so a run
# that holds inputs to the reader's own time limit takes
# SANITIZERS=undefined TIMEOUT=1.
#
#   [TIMEOUT=1] [SANITIZERS=undefined] scripts/fuzz_pdf_exact.sh [SECONDS] [BUILD_DIR]
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=${2:-/tmp/leaftally-fuzz}
CXX=clang++ CC=clang cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLEAFTALLY_BUILD_FUZZERS=ON -DLEAFTALLY_BUILD_TESTS=OFF \
    -DLEAFTALLY_FUZZ_SANITIZERS="${SANITIZERS:-address,undefined}" >/dev/null
cmake --build "$build" -j2 --target fuzz_pdf_exact_counter

# The hostile files come from the test helper, built without the fuzzing
# flags in a build of its own.
hostile_build=$build-hostile
cmake -S "$repo" -B "$hostile_build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$hostile_build" -j2 --target make_hostile_files
seeds=$(mktemp -d)
corpus=$build/corpus-pdf-exact
trap 'rm -rf "$seeds"' EXIT
mkdir -p "$corpus"
"$hostile_build/tests/make_hostile_files" "$seeds"
# The bombs are seeds of megabytes; the small hostile files and the samples
# are what mutation works best from.
find "$seeds" -name '*.pdf' -size +512k -delete
cp "$repo"/tests/data/exact/*.pdf "$seeds"/
# Inputs earlier runs found slow or wrong, kept to start from.
cp "$repo"/fuzz/seeds/pdf_exact/* "$seeds"/

# AddressSanitizer keeps freed blocks (256 MB by default) in quarantine,
# which would count against the RSS limit; a smaller one still finds reuse.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=16}
mkdir -p "$build/artifacts"
"$build/fuzz/fuzz_pdf_exact_counter" -dict="$repo/fuzz/pdf.dict" -rss_limit_mb=256 \
    -timeout="${TIMEOUT:-5}" -report_slow_units=1 -max_len=65536 -max_total_time="$seconds" \
    -artifact_prefix="$build/artifacts/" "$corpus" "$seeds"
