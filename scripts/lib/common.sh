# Shared by scripts/run and scripts/test: installs the Debian packages that
# are missing, and only those. Sourced, not run.

# Packages to build the program, those that building the .deb adds (CPack
# runs dpkg-shlibdeps and file), and those the tests add: validators for the
# desktop entry and the AppStream metadata, xgettext, the Windows resource
# compiler, lintian for the .deb, the character maps that a test makes an
# 8-bit locale from, pdfinfo, whose page sizes the samples' are held to, and
# GNU parallel, with which the user guide splits a count over jobs.
LEAFTALLY_BUILD_PACKAGES=(cmake ninja-build g++ pkg-config libwxgtk3.2-dev nlohmann-json3-dev
                          libqpdf-dev libdeflate-dev libgsf-1-dev libminizip-dev libexpat1-dev
                          libopenjp2-7-dev libjpeg62-turbo-dev zlib1g-dev)
LEAFTALLY_DEB_PACKAGES=(dpkg-dev file)
LEAFTALLY_TEST_PACKAGES=(libgtest-dev xvfb xauth python3 desktop-file-utils appstream gettext
                         binutils-mingw-w64-x86-64 lintian locales poppler-utils parallel
                         "${LEAFTALLY_DEB_PACKAGES[@]}")

leaftally_missing_packages() {
  local pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      printf '%s\n' "$pkg"
    fi
  done
}

# Sets LEAFTALLY_AS_ROOT to what runs a command as root: nothing for root,
# sudo for anyone else. Fails where neither is at hand.
leaftally_as_root() {
  LEAFTALLY_AS_ROOT=()
  [ "$(id -u)" -eq 0 ] && return 0
  command -v sudo >/dev/null 2>&1 || return 1
  LEAFTALLY_AS_ROOT=(sudo)
}

leaftally_ensure_packages() {
  local missing
  mapfile -t missing < <(leaftally_missing_packages "$@")
  [ "${#missing[@]}" -eq 0 ] && return 0

  if ! leaftally_as_root; then
    echo "Missing packages: ${missing[*]}. Install them as root (apt-get install ${missing[*]})." >&2
    return 1
  fi
  echo "Installing: ${missing[*]}"
  "${LEAFTALLY_AS_ROOT[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${LEAFTALLY_AS_ROOT[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
    "${missing[@]}"
}

# How many jobs to build and test with: one per core the process may use,
# but no more than one per GiB of memory available (a sanitizer build's
# compile of the larger tests takes most of that), and at least one.
# LEAFTALLY_JOBS, when set, is used as it is.
leaftally_jobs() {
  if [ -n "${LEAFTALLY_JOBS:-}" ]; then
    printf '%s\n' "$LEAFTALLY_JOBS"
    return
  fi
  local cores mem_kib by_memory
  cores=$(nproc 2>/dev/null || echo 2)
  mem_kib=$(awk '/^MemAvailable:/ { print $2; exit }' /proc/meminfo 2>/dev/null || true)
  by_memory=$((${mem_kib:-0} / 1048576))
  if [ "$by_memory" -ge 1 ] && [ "$by_memory" -lt "$cores" ]; then
    cores=$by_memory
  fi
  printf '%s\n' "$((cores < 1 ? 1 : cores))"
}
