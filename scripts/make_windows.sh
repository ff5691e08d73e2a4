#!/usr/bin/env bash
# Builds LEAFTALLY for 64-bit Windows on this Debian machine: installs what is
# missing, builds wxWidgets for Windows once per machine (about 16 minutes
# on two cores), libjpeg-turbo, qpdf, libdeflate, expat, minizip and openjpeg (a few
# minutes), all kept in
# ~/.cache/leaftally-deps (or LEAFTALLY_DEPS_CACHE),
# then the programs, the installer and the portable zip:
#   build/windows/leaftally.exe
#   build/windows/leaftally-cli.exe
#   build/windows/leaftally-1.0-setup.exe
#   build/windows/leaftally-1.0-win64.zip
# With --test, runs the Windows test suites under Wine afterwards. With
# --deps, only builds (or finds) the libraries in the cache and stops. With
# --test-build, builds everything that --test runs but runs nothing, and
# leaves this machine's leaftally-cli to the check build (scripts/test makes
# it meanwhile).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/common.sh
source scripts/lib/windows_deps.sh

run_tests=
build_tests=
deps_only=
case ${1:-} in
  --test) run_tests=yes build_tests=yes ;;
  --test-build) build_tests=yes ;;
  --deps) deps_only=yes ;;
  "") ;;
  -h | --help) sed -n '2,15s/^# \{0,1\}//p' "$0"; exit 0 ;;
  *) echo "make_windows.sh: unknown argument '$1' (see --help)" >&2; exit 2 ;;
esac

leaftally_ensure_packages "${LEAFTALLY_WINDOWS_PACKAGES[@]}"

# The tests hold the Windows command line's exact counts against this
# machine's own build of it.
host_cli=
if [ -n "$build_tests" ]; then
  host_cli=$PWD/build/check/cli/leaftally-cli
fi
if [ -n "$run_tests" ]; then
  leaftally_ensure_packages "${LEAFTALLY_BUILD_PACKAGES[@]}"
  cmake --preset check >/dev/null
  cmake --build --preset check -j "$(leaftally_jobs)" --target leaftally-cli
fi
wx_prefix=$(leaftally_build_wx)
json_prefix=$(leaftally_stage_json)
jpeg_prefix=$(leaftally_build_jpeg)
qpdf_prefix=$(leaftally_build_qpdf "$jpeg_prefix")
deflate_prefix=$(leaftally_build_deflate)
expat_prefix=$(leaftally_build_expat)
minizip_prefix=$(leaftally_build_minizip)
openjpeg_prefix=$(leaftally_build_openjpeg)
[ -z "$deps_only" ] || exit 0

jobs=$(leaftally_jobs)
cmake --preset windows -DLEAFTALLY_WX_PREFIX="$wx_prefix" \
  -DLEAFTALLY_DEPS_PREFIXES="$json_prefix;$qpdf_prefix;$jpeg_prefix;$deflate_prefix;$expat_prefix;$minizip_prefix;$openjpeg_prefix" \
  -DLEAFTALLY_BUILD_TESTS="$([ -n "$build_tests" ] && echo ON || echo OFF)" \
  -DLEAFTALLY_HOST_CLI="$host_cli" >/dev/null
cmake --build --preset windows -j "$jobs"
ls -l build/windows/leaftally.exe build/windows/leaftally-cli.exe \
  build/windows/leaftally-1.0-setup.exe build/windows/leaftally-1.0-win64.zip

if [ -n "$run_tests" ]; then
  ctest --preset windows -j "$jobs"
fi
