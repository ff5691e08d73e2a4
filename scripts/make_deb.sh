#!/usr/bin/env bash
# Builds the Debian package of LEAFTALLY, leaftally_<version>_<arch>.deb, with
# CPack from an optimised build, and prints its path on standard output (the
# build's own messages go to standard error). Installs what is missing first.
#
# Usage: scripts/make_deb.sh [--preset NAME]
#   --preset NAME  the CMake preset to build and package: "release" (the
#                  default) or "check", which scripts/test uses because it has
#                  built it already (optimised too, with debug information
#                  that the package strips).
# The package lands in build/NAME/package/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/common.sh

preset=release
while [ $# -gt 0 ]; do
  case $1 in
    --preset) preset=${2:?--preset needs a name}; shift 2 ;;
    --preset=*) preset=${1#--preset=}; shift ;;
    -h | --help) sed -n '2,12s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "make_deb.sh: unknown argument '$1' (see --help)" >&2; exit 2 ;;
  esac
done
case $preset in
  release | check) ;;
  *) echo "make_deb.sh: package the release or check preset, not '$preset'" >&2; exit 2 ;;
esac

leaftally_ensure_packages "${LEAFTALLY_BUILD_PACKAGES[@]}" "${LEAFTALLY_DEB_PACKAGES[@]}" >&2

build=build/$preset
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j 2 >&2

# CPack installs into its own staging folder under the package folder, strips
# the programs there and works the dependencies out with dpkg-shlibdeps.
rm -rf "$build/package"
cpack --config "$build/CPackConfig.cmake" -B "$build/package" >&2

debs=("$build"/package/leaftally_*.deb)
if [ "${#debs[@]}" -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "make_deb.sh: expected one leaftally_*.deb in $build/package" >&2
  exit 1
fi
echo "${debs[0]}"
