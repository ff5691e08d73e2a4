#!/usr/bin/env bash
# Installs the build into a temporary prefix with cmake --install and checks
# the tree a desktop reads: both programs, their man pages, the desktop entry,
# every icon size and the SVG, the AppStream metadata and the doc files, all
# under the one application id and nothing else. Then validates the desktop
# entry (desktop-file-validate) and the metadata (appstreamcli, without
# network), and checks that they point at each other, at the installed
# program and icon, and at the screenshots in docs/.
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
  share/doc/leaftally/changelog.gz
  share/doc/leaftally/copyright
  "share/icons/hicolor/scalable/apps/$id.svg"
  share/man/man1/leaftally-cli.1.gz
  share/man/man1/leaftally.1.gz
  "share/metainfo/$id.metainfo.xml"
)
for size in 16 32 48 64 128; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
done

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

[ "$status" -eq 0 ] && echo "install tree complete and valid under $id"
exit "$status"
