#!/usr/bin/env bash
# Runs the whole test suite as a newcomer's machine would: makes a minimal
# Debian 12 (bookworm) with debootstrap, clones this checkout's HEAD into it
# and runs .ci/run there as root, with CI=true and no terminal, each line of
# its output stamped with the time since the start. At the end it prints how
# long each stage took. A long-lived machine hides what a fresh one lacks
# (a package, a locale, a library the sanitizers meet): this shows it.
#
#   scripts/fresh_debian.sh [--keep] [--dir DIR] [--mirror URL]
#
# Needs root (debootstrap, chroot and mounts) and about 6 GB of disk. The
# chroot is deleted afterwards unless --keep is given. Not run by
# scripts/test: it takes as long as installing every package from nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)

keep=0
dir=
mirror=
while [ $# -gt 0 ]; do
  case "$1" in
    --keep) keep=1 ;;
    --dir) dir=$2; shift ;;
    --mirror) mirror=$2; shift ;;
    -h | --help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "fresh_debian.sh: unknown argument '$1' (see --help)" >&2; exit 2 ;;
  esac
  shift
done

[ "$(id -u)" -eq 0 ] || { echo "fresh_debian.sh: run as root (debootstrap and chroot need it)" >&2; exit 2; }

# The mirror this machine already uses, so that a machine behind a proxy or a
# local mirror makes its chroot from the same place.
if [ -z "$mirror" ]; then
  mirror=$(awk '/^URIs:/ && $2 !~ /security/ { print $2; exit }' /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
  [ -n "$mirror" ] || mirror=$(awk '$1 == "deb" && $0 !~ /security/ { print $2; exit }' /etc/apt/sources.list 2>/dev/null || true)
  [ -n "$mirror" ] || mirror=http://deb.debian.org/debian
fi
security=${mirror%/debian}/debian-security

if ! command -v debootstrap >/dev/null 2>&1; then
  DEBIAN_FRONTEND=noninteractive apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap
fi

[ -n "$dir" ] || dir=$(mktemp -d /var/tmp/leaftally-fresh.XXXXXX)
mkdir -p "$dir"
# The chroot's / as an installed system has it: mktemp makes it 0700, which
# would keep the tests that run as another user out of everything.
chmod 755 "$dir"
mounted=()
cleanup() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -l "${mounted[i]}" 2>/dev/null || true
  done
  if [ "$keep" -eq 0 ]; then
    rm -rf --one-file-system "$dir"
  else
    echo "the chroot stays in $dir"
  fi
}
trap cleanup EXIT

start=$(date +%s)
stamp() {
  # Each line behind the minutes and seconds since the start.
  local line now
  while IFS= read -r line; do
    printf -v now '%(%s)T' -1
    now=$((now - start))
    printf '%3d:%02d %s\n' $((now / 60)) $((now % 60)) "$line"
  done
}

log=$dir.log
echo "== debootstrap bookworm into $dir (from $mirror)" | stamp | tee "$log"
debootstrap --variant=minbase --include=git,ca-certificates bookworm "$dir" "$mirror" 2>&1 \
  | grep --line-buffered -E '^I: (Retrieving Release|Base system installed)|^E:' | stamp | tee -a "$log"

# The sources of a freshly installed Debian 12: the release, its updates and
# its security updates.
rm -f "$dir/etc/apt/sources.list"
cat >"$dir/etc/apt/sources.list.d/debian.sources" <<EOT
Types: deb
URIs: $mirror
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: $security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOT
cp /etc/resolv.conf "$dir/etc/resolv.conf" 2>/dev/null || true

for m in proc sys dev dev/pts dev/shm tmp; do
  mkdir -p "$dir/$m"
done
mount -t proc proc "$dir/proc" && mounted+=("$dir/proc")
mount --rbind /sys "$dir/sys" && mounted+=("$dir/sys")
mount --bind /dev "$dir/dev" && mounted+=("$dir/dev")
mount -t devpts -o newinstance,ptmxmode=0666 devpts "$dir/dev/pts" && mounted+=("$dir/dev/pts")
mount -t tmpfs -o mode=1777 shm "$dir/dev/shm" && mounted+=("$dir/dev/shm")

# HEAD as committed, as CI clones it; shared/ beside it when there is one.
git clone -q "$top" "$dir/root/leaftally"
if [ -d "$top/../shared" ]; then
  cp -r "$top/../shared" "$dir/root/shared"
  chmod -R a-w "$dir/root/shared"
fi

echo "== .ci/run in the chroot" | stamp | tee -a "$log"
set +e
chroot "$dir" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  LANG=C.UTF-8 CI=true /bin/bash -c 'cd /root/leaftally && exec bash .ci/run' </dev/null 2>&1 \
  | stamp | tee -a "$log"
status=${PIPESTATUS[0]}
set -e

echo
echo "Stages (minutes:seconds since the start):"
grep -E '^ *[0-9]+:[0-9]{2} == ' "$log" || true
total=$(($(date +%s) - start))
printf 'exit status %d after %d:%02d; the whole log is %s\n' "$status" $((total / 60)) $((total % 60)) "$log"
exit "$status"
