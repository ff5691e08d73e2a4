#!/usr/bin/env bash
# Checks a LEAFTALLY .deb on this machine, as a user would meet it:
#   1. lintian finds no error in it;
#   2. apt-get installs it; /usr/bin/leaftally-cli --version runs and names the
#      package's version, and --exact counts the samples through the exact
#      readers' module; the desktop entry, every icon size, the AppStream
#      metadata and the man pages are where the desktop and man look for them,
#      and the entry and the metadata pass their validators;
#   3. apt-get remove, then purge, take it away with every file it brought
#      (the list dpkg -L gave) and every folder it made.
# Needs root (or sudo). Leaves the machine as it found it: packages that the
# install pulled in are purged again, and a leaftally of the same version that
# was installed before is installed again at the end. A leaftally of another
# version stops the check before anything changes, since it could not be put
# back. Safe to run again after an interrupted run.
#
# Usage: scripts/check_deb.sh PACKAGE.deb
set -euo pipefail

if [ $# -ne 1 ] || [ ! -f "$1" ]; then
  echo "usage: scripts/check_deb.sh PACKAGE.deb" >&2
  exit 2
fi
deb=$(realpath "$1")

here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/common.sh"
if ! leaftally_as_root; then
  echo "check_deb.sh: installing a package needs root or sudo" >&2
  exit 1
fi
as_root=("${LEAFTALLY_AS_ROOT[@]}")
# apt-get with its chatter kept in a log that is shown when it fails. It
# waits for another apt or dpkg run instead of failing on its lock.
apt_get() {
  if ! "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get -q -y -o DPkg::Lock::Timeout=300 "$@" >"$work/apt.log" 2>&1; then
    cat "$work/apt.log" >&2
    echo "FAIL: apt-get $*" >&2
    return 1
  fi
}

package=$(dpkg-deb -f "$deb" Package)
version=$(dpkg-deb -f "$deb" Version)
id=org.example.leaftally

status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}
# The installed version, or nothing when the package is not installed.
installed_version() {
  local line
  line=$(dpkg-query -W -f='${db:Status-Abbrev} ${Version}' "$package" 2>/dev/null) || return 0
  awk '$1 == "ii" { print $2 }' <<<"$line"
}
known_to_dpkg() {
  local state
  state=$(dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null) || return 1
  # "un" and "pn": dpkg has heard of it, but nothing of it is on the machine.
  [[ $state != un* && $state != pn* ]]
}
all_packages() {
  dpkg-query -W -f='${db:Status-Abbrev} ${binary:Package}\n' | awk '$1 == "ii" { print $2 }' |
    LC_ALL=C sort
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# apt reads local packages as its unprivileged _apt user, and lintian runs as
# nobody: both need to read the copy.
chmod 755 "$work"
cp "$deb" "$work/"
staged=./$(basename "$deb") # apt-get takes a local package by a path with a slash
cd "$work"
chmod 644 "$staged"

# --- 1. lintian ---------------------------------------------------------------
echo "== lintian $(basename "$deb")"
lintian=(lintian --fail-on error --display-info --tag-display-limit 0 "$staged")
if [ "$(id -u)" -eq 0 ] && id nobody >/dev/null 2>&1; then
  lintian=(runuser -u nobody -- "${lintian[@]}") # lintian does not like to run as root
fi
if ! "${lintian[@]}"; then
  echo "FAIL: lintian reports errors" >&2
  exit 1
fi
echo "lintian: no errors"

# Depends comes from dpkg-shlibdeps: the libraries the programs and the
# exact readers' module link (minizip and expat: the newer formats' readers,
# which both programs link; openjpeg and libjpeg: the colour reading's JPEG
# 2000 and JPEG images).
depends=$(dpkg-deb -f "$staged" Depends)
depends_names=$(sed 's/ *([^)]*)//g; s/ *[,|] */\n/g' <<<"$depends")
for library in libc6 libstdc++6 libwxbase3.2-1 libwxgtk3.2-1; do
  grep -qxF "$library" <<<"$depends_names" || fail "Depends does not name $library: $depends"
done
for library in libqpdf libdeflate libminizip libexpat libopenjp2 libjpeg; do
  grep -q "^$library" <<<"$depends_names" || fail "Depends names no $library package: $depends"
done
echo "Depends: $depends"

# --- The state to come back to -----------------------------------------------
reinstall=
installed_by_us=
# shellcheck disable=SC2317 # run by the EXIT trap
cleanup() {
  local rc=$?
  set +e
  if [ -n "$installed_by_us" ] && known_to_dpkg; then
    echo "== Stopped early: purging $package again"
    apt_get purge "$package"
  fi
  if [ -s "$work/packages.pulled" ]; then
    echo "== Purging what the install pulled in: $(tr '\n' ' ' <"$work/packages.pulled")"
    mapfile -t pulled <"$work/packages.pulled"
    apt_get purge "${pulled[@]}"
  fi
  if [ -n "$reinstall" ]; then
    echo "== Installing $package $version again, as it was before the check"
    apt_get install "$staged"
  fi
  rm -rf "$work"
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

before_version=$(installed_version)
if [ -n "$before_version" ]; then
  if [ "$before_version" != "$version" ]; then
    echo "check_deb.sh: $package $before_version is installed; this check would replace it" \
      "with $version and could not put it back. Remove it first (apt-get purge $package)." >&2
    exit 1
  fi
  # Purged first, so that the check sees what the package itself brings.
  echo "== $package $version is installed already: purging it for the check;" \
    "it is installed again at the end"
  reinstall=yes
  apt_get purge "$package"
elif known_to_dpkg; then
  # Half-installed or half-removed, as an interrupted run can leave it.
  echo "== $package is half installed or half removed: purging it"
  "${as_root[@]}" dpkg --purge --force-remove-reinstreq "$package" >/dev/null
fi

all_packages >"$work/packages.before"
# What the package will install, and which of its paths exist already: shared
# folders such as /usr/share/icons/hicolor/16x16/apps stay after a removal.
dpkg-deb --fsys-tarfile "$staged" | tar -t | sed 's|^\./|/|; s|/$||' | grep -v '^/\?$' \
  >"$work/contents"
while read -r path; do
  if [ -e "$path" ] || [ -L "$path" ]; then echo "$path"; fi
done <"$work/contents" >"$work/existed.before"

# --- 2. Install and look ------------------------------------------------------
echo "== apt-get install $staged"
installed_by_us=yes
apt_get install "$staged"
all_packages >"$work/packages.after"
LC_ALL=C comm -13 "$work/packages.before" "$work/packages.after" | grep -vx "$package" \
  >"$work/packages.pulled" || true
dpkg -L "$package" | grep -v '^/\.$' >"$work/files"

cli_version=$(/usr/bin/leaftally-cli --version) || fail "/usr/bin/leaftally-cli --version failed"
[ "$cli_version" = "leaftally-cli v$version" ] ||
  fail "/usr/bin/leaftally-cli --version printed '$cli_version', expected 'leaftally-cli v$version'"
# The exact readers are a module the program loads for --exact.
module=$(grep '/leaftally-exact\.so$' "$work/files" || true)
[ -n "$module" ] || fail "the package holds no exact readers' module (leaftally-exact.so)"
mkdir "$work/samples"
cp "$here/../tests/data/ten_pages.pdf" "$here/../tests/data/five_slides.ppt" "$work/samples/"
exact=$(/usr/bin/leaftally-cli --exact --no-progress --csv "$work/samples" 2>&1) ||
  fail "/usr/bin/leaftally-cli --exact failed: $exact"
for row in 'PDF,10,[0-9]*,.*/ten_pages\.pdf,exact' 'PPT,5,[0-9]*,.*/five_slides\.ppt,exact'; do
  grep -q "^$row" <<<"$exact" || fail "/usr/bin/leaftally-cli --exact did not count exactly: $exact"
done

expected=(
  /usr/bin/leaftally
  /usr/bin/leaftally-cli
  "/usr/share/applications/$id.desktop"
  "/usr/share/icons/hicolor/scalable/apps/$id.svg"
  "/usr/share/metainfo/$id.metainfo.xml"
  /usr/share/man/man1/leaftally.1.gz
  /usr/share/man/man1/leaftally-cli.1.gz
  "/usr/share/doc/$package/copyright"
  "/usr/share/doc/$package/changelog.gz"
  "/usr/share/doc/$package/README.md.gz"
  "/usr/share/doc/$package/guide.md.gz"
)
for size in 16 32 48 64 128; do
  expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
done
for path in "${expected[@]}"; do
  [ -f "$path" ] || fail "$path is not installed"
  grep -qx "$path" "$work/files" || fail "$path does not belong to $package (dpkg -L)"
done
[ -x /usr/bin/leaftally ] || fail "/usr/bin/leaftally is not executable"
desktop-file-validate "/usr/share/applications/$id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "/usr/share/metainfo/$id.metainfo.xml" >/dev/null ||
  fail "appstreamcli validate"
[ "$status" -eq 0 ] && echo "Installed: $(grep -c . "$work/files") paths, all in place"

# --- 3. Remove, purge, and look again -----------------------------------------
echo "== apt-get remove $package, then purge"
apt_get remove "$package"
# With no configuration files, a removed package is gone from dpkg's records
# already, and apt-get purge would not find it.
if known_to_dpkg; then
  apt_get purge "$package"
fi
installed_by_us=
if known_to_dpkg; then
  fail "dpkg still knows $package after the purge: $(dpkg-query -W -f='${db:Status-Abbrev}' "$package")"
fi
left=0
while read -r path; do
  # A folder that was there before the install may stay; anything else goes.
  if { [ -e "$path" ] || [ -L "$path" ]; } && ! grep -qxF "$path" "$work/existed.before"; then
    fail "left behind: $path"
    left=$((left + 1))
  fi
done <"$work/files"
[ "$left" -eq 0 ] && echo "Removed: none of its $(grep -c . "$work/files") paths is left"

exit "$status"
