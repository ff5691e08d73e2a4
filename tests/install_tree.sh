#!/usr/bin/env bash
# Installs the build into a temporary prefix with cmake --install and checks
# the tree a desktop reads: both programs, their man pages, the desktop entry,
# every icon size and the SVG, the AppStream metadata and the doc files, all
# under the one application id, the exact readers' module, and nothing else.
# Then validates the desktop entry (desktop-file-validate) and the metadata
# (appstreamcli, without network), and checks that they point at each other,
# at the installed program and icon, and at the screenshots in docs/; and
# that the installed leaftally-cli --exact loads its readers from the tree,
# and says where it looked when they are not there.
# Usage: install_tree.sh CMAKE BUILD_DIR SOURCE_DIR
set -euo pipefail

cmake=$1
build=$2
src=$3
id=org.example.leaftally

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null

status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}

expected=(
  bin/leaftally
  bin/leaftally-cli
  "share/applications/$id.desktop"
  share/doc/leaftally/README.md.gz
  share/doc/leaftally/changelog.gz
  share/doc/leaftally/copyright
  share/doc/leaftally/guide.md.gz
  "share/icons/hicolor/scalable/apps/$id.svg"
  share/man/man1/leaftally-cli.1.gz
  share/man/man1/leaftally.1.gz
  "share/metainfo/$id.metainfo.xml"
)
for size in 16 32 48 64 128; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
done
# The exact readers' module, in the build's library folder (lib, or
# lib/<multiarch> for the prefix /usr), unless it was built without them.
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
module=$libdir/leaftally/modules/leaftally-exact.so
if ! grep -qx 'LEAFTALLY_EXACT:BOOL=OFF' "$build/CMakeCache.txt"; then
  expected+=("$module")
fi

# Exactly the expected files: a missing one fails, and so does a stray one.
diff -u <(printf '%s\n' "${expected[@]}" | LC_ALL=C sort) \
  <(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort) ||
  fail "the install tree differs from the expected one (- missing, + unexpected)"

for program in leaftally leaftally-cli; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"
done
for size in 16 32 48 64 128; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
  [ -f "$png" ] || continue
  file -b "$png" | grep -q "PNG image data, $size x $size," ||
    fail "${size}x${size}/apps/$id.png is not a $size x $size PNG: $(file -b "$png")"
done
for page in leaftally leaftally-cli; do
  gz=$prefix/share/man/man1/$page.1.gz
  [ -f "$gz" ] || continue
  gzip -dc "$gz" | grep -q "^\.TH $(tr '[:lower:]' '[:upper:]' <<<"$page") 1 " ||
    fail "man1/$page.1.gz is not the man page of $page"
done

# The validators: any error or warning fails.
desktop=$prefix/share/applications/$id.desktop
if [ -f "$desktop" ]; then
  if ! output=$(desktop-file-validate "$desktop" 2>&1) || grep -qiE 'error|warning' <<<"$output"; then
    fail "desktop-file-validate: $output"
  fi
  grep -qx "Icon=$id" "$desktop" || fail "the desktop entry's Icon is not $id"
  exec_line=$(sed -n 's/^Exec=//p' "$desktop")
  [ -x "$prefix/bin/${exec_line%% *}" ] ||
    fail "the desktop entry runs '$exec_line', which is not an installed program"
fi

metainfo=$prefix/share/metainfo/$id.metainfo.xml
if [ -f "$metainfo" ]; then
  if ! output=$(appstreamcli validate --no-net "$metainfo" 2>&1); then
    fail "appstreamcli validate: $output"
  fi
  grep -q "<id>$id</id>" "$metainfo" || fail "the metadata's id is not $id"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the metadata does not launch $id.desktop"
  # What a software centre needs beyond what the validator insists on.
  grep -q '<project_license>MIT</project_license>' "$metainfo" || fail "the metadata names no licence"
  grep -q '<content_rating type="oars-1\.[01]"' "$metainfo" || fail "the metadata has no content rating"
  version=$("$prefix/bin/leaftally-cli" --version | sed -n 's/^leaftally-cli v//p')
  grep -q "<release version=\"$version\"" "$metainfo" ||
    fail "the metadata has no release entry for version '$version' (leaftally-cli --version)"
  # Every screenshot is one of docs/, published under the same name.
  shots=$(grep -o 'https://[^<]*/screenshots/[^<]*\.png' "$metainfo" || true)
  [ -n "$shots" ] || fail "the metadata shows no screenshot"
  for url in $shots; do
    [ -f "$src/docs/${url##*/}" ] || fail "screenshot $url is not in docs/"
  done
fi

# --exact reads through the installed module, from the prefix it was
# installed into, and names the module it cannot load.
samples=$prefix/samples
mkdir "$samples"
cp "$src/tests/data/ten_pages.pdf" "$src/tests/data/five_slides.ppt" "$samples/"
if [ -f "$prefix/$module" ]; then
  [ "$(stat -c %a "$prefix/$module")" = 644 ] || fail "$module is not mode 644"
  exact=$("$prefix/bin/leaftally-cli" --exact --no-progress --csv "$samples" 2>&1) ||
    fail "the installed leaftally-cli --exact failed: $exact"
  grep -q '^PDF,10,[0-9]*,.*/ten_pages\.pdf,exact' <<<"$exact" ||
    fail "the installed leaftally-cli --exact did not count ten_pages.pdf exactly: $exact"
  grep -q '^PPT,5,[0-9]*,.*/five_slides\.ppt,exact' <<<"$exact" ||
    fail "the installed leaftally-cli --exact did not count five_slides.ppt exactly: $exact"
  # The module's own thread-local data is initial-exec: dynamic TLS of its
  # own (a DTPMOD64 relocation that names no symbol) makes GCC 12's leak
  # checker crash at exit once a gconv module was loaded before it.
  own_dtls=$(readelf -rW "$prefix/$module" | awk '$3 == "R_X86_64_DTPMOD64" && NF == 4')
  [ -z "$own_dtls" ] || fail "$module has thread-local data of its own in dynamic TLS: $own_dtls"
  mv "$prefix/$module" "$prefix/module.away"
  rc=0
  refused=$("$prefix/bin/leaftally-cli" --exact --no-progress "$samples" 2>&1) || rc=$?
  [ "$rc" -eq 2 ] || fail "leaftally-cli --exact without its module ended with $rc, not 2"
  grep -qF "leaftally-cli: --exact cannot load its readers from $prefix/$module: " <<<"$refused" ||
    fail "leaftally-cli --exact without its module said: $refused"
  "$prefix/bin/leaftally-cli" --no-progress "$samples" >/dev/null ||
    fail "leaftally-cli without --exact needs the exact readers' module"
  mv "$prefix/module.away" "$prefix/$module"
fi
rm -r "$samples"

[ "$status" -eq 0 ] && echo "install tree complete and valid under $id"
exit "$status"
