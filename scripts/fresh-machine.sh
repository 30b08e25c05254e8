#!/usr/bin/env bash
# Checks the set-up as a newcomer meets it: bootstraps a minimal Debian 12 root,
# copies the committed tree of this checkout into it (no git there), runs the README's
# two set-up commands inside, exactly as written, and prints the minutes of each:
#   1. bash scripts/play.sh --headless --autoplay --frames 600   (the play command, no display)
#   2. bash scripts/test.sh                                      (the test command)
#   3. xvfb-run -a bash scripts/play.sh --autoplay --frames 300  (the play command in a window;
#      Xvfb comes with the test command's packages)
# Needs root and about 5 GB. Slow (about half an hour): not part of CI; run it before
# landing a change to an install or CI script.
#
#   bash scripts/fresh-machine.sh [--keep] [--cpus LIST] [ROOT]
#     ROOT    where to bootstrap (default: a new folder under /var/tmp)
#     --keep  leave the root in place afterwards (it is removed otherwise)
#     --cpus  run the commands on these CPUs only (taskset list, e.g. 0,1)
set -euo pipefail
cd "$(dirname "$0")/.."
REPO=$PWD
commit=$(git -C "$REPO" rev-parse --short HEAD)  # the tree checked, whatever HEAD does meanwhile

keep=0 cpus= root=
while [ $# -gt 0 ]; do
  case "$1" in
    --keep) keep=1 ;;
    --cpus) cpus=$2; shift ;;
    -h|--help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "fresh-machine: unknown option '$1' (try --help)" >&2; exit 2 ;;
    *) root=$1 ;;
  esac
  shift
done
say() { echo "fresh-machine: $*" >&2; }
[ "$(id -u)" = 0 ] || { say "needs root (debootstrap, chroot, mounts)"; exit 1; }
command -v git > /dev/null || { say "needs git to copy the committed tree"; exit 1; }
if ! command -v debootstrap > /dev/null; then
  say "installing debootstrap"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends debootstrap >&2
fi

# The mirror this machine's apt uses for Debian itself.
mirror=$(awk '/^URIs:/ && $2 ~ /debian\/?$/ { print $2; exit }' /etc/apt/sources.list.d/*.sources 2> /dev/null || true)
[ -n "$mirror" ] || mirror=$(awk '$1 == "deb" && $0 !~ /security/ { for (i = 2; i <= NF; i++) if ($i ~ /:\/\//) { print $i; exit } }' \
  /etc/apt/sources.list 2> /dev/null || true)
[ -n "$mirror" ] || { say "no Debian mirror in this machine's apt sources"; exit 1; }

[ -n "$root" ] || root=$(mktemp -d /var/tmp/tallowmoor-fresh-XXXXXX)
mkdir -p "$root"
root=$(cd "$root" && pwd)
[ "$root" != / ] || { say "refusing / as the root"; exit 1; }

mounted() { grep -q " $root/$1 " /proc/mounts; }
cleanup() {
  # Every process still running in the root, then the mounts, then the root itself.
  local p
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2> /dev/null)" = "$root" ] && kill -9 "${p#/proc/}" 2> /dev/null
  done
  for m in dev/shm dev/pts dev sys proc; do
    mounted "$m" && { umount "$root/$m" 2> /dev/null || umount -l "$root/$m"; }
  done
  if grep -q " $root/" /proc/mounts; then
    say "something is still mounted under $root: left in place"
  elif [ $keep = 0 ]; then
    rm -rf "$root"
  else
    say "root kept in $root"
  fi
}
trap cleanup EXIT
trap "exit 130" INT TERM HUP

t0=$SECONDS
say "bootstrapping Debian 12 (minbase) into $root from $mirror"
debootstrap --variant=minbase --include=ca-certificates bookworm "$root" "$mirror" > "$root.debootstrap.log" 2>&1 ||
  { tail -20 "$root.debootstrap.log" >&2; exit 1; }
rm -f "$root.debootstrap.log"

# apt inside reaches the mirror only with this machine's apt settings: its sources
# (binary entries only: the web stage must meet an apt without a Sources index, as a
# fresh machine has) and its extra settings.
rm -f "$root/etc/apt/sources.list"
for f in /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] && [ "$(basename "$f")" != tallowmoor-deb-src.sources ] || continue
  cp "$f" "$root/etc/apt/sources.list.d/"
done
for f in /etc/apt/apt.conf.d/*; do
  [ -e "$root/etc/apt/apt.conf.d/$(basename "$f")" ] || cp "$f" "$root/etc/apt/apt.conf.d/"
done
find "$root/var/lib/apt/lists" -maxdepth 1 -type f -delete
# npm over HTTPS needs this machine's extra certificate authorities.
if [ -d /usr/local/share/ca-certificates ]; then
  cp -r /usr/local/share/ca-certificates/. "$root/usr/local/share/ca-certificates/"
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
mount --bind /sys "$root/sys"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
mount --bind /dev/shm "$root/dev/shm"

# The code, as an archive of the committed tree (a fresh machine has no git).
mkdir -p "$root/root/tallowmoor"
git -C "$REPO" archive --format=tar "$commit" | tar -x -C "$root/root/tallowmoor"
say "root ready in $(((SECONDS - t0) / 60)) min ($commit)"

inside() {  # inside <command line>: in the root, with a clean environment, in the code's folder
  local pin=()
  [ -n "$cpus" ] && pin=(taskset -c "$cpus")
  "${pin[@]}" env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin TERM=dumb LANG=C.UTF-8 \
    chroot "$root" bash -lc "update-ca-certificates > /dev/null 2>&1; cd /root/tallowmoor && $1"
}

names=() results=() minutes=()
step() {  # step <name> <command line>
  local t=$SECONDS rc=0
  say "running: $2"
  inside "$2" || rc=$?
  names+=("$1")
  results+=("$([ $rc = 0 ] && echo ok || echo "FAILED ($rc)")")
  minutes+=("$(awk -v s=$((SECONDS - t)) 'BEGIN { printf "%.1f", s / 60 }')")
}
step "play command, headless" "bash scripts/play.sh --headless --autoplay --frames 600 --summary -"
step "test command" "bash scripts/test.sh"
step "play command, in a window" "xvfb-run -a bash scripts/play.sh --autoplay --frames 300"

echo
echo "== fresh Debian 12 root ($commit${cpus:+, CPUs $cpus})"
failed=0
for i in "${!names[@]}"; do
  printf '  %-28s %-12s %6s min\n' "${names[$i]}" "${results[$i]}" "${minutes[$i]}"
  [ "${results[$i]}" = ok ] || failed=1
done
[ $failed = 0 ]
