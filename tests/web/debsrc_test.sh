#!/usr/bin/env bash
# Checks web/debsrc.sh (how the web build gets Debian's source packages) against a
# throwaway apt tree (APT_CONFIG) with a small local archive, so it runs offline and
# leaves the machine's apt alone:
#  - an apt with binary entries only and no Sources index (a fresh machine): fetch's
#    captured output is exactly the unpacked folder, whatever apt-get update prints;
#  - the one-line form "deb [opt opt] URI suite component" becomes a deb-src entry with
#    the same URI, suite, component and options;
#  - a second fetch reuses the folder: no download, no apt change, no message.
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
for tool in dpkg-source dpkg-scansources; do
  command -v $tool > /dev/null || { echo "debsrc test: $tool is missing (bash scripts/install-deps.sh --web)" >&2; exit 1; }
done
. web/debsrc.sh

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
check() {  # check <what> <condition...>
  local what=$1
  shift
  if "$@"; then echo "  ok   $what"; else echo "  FAIL $what"; failures=$((failures + 1)); fi
}

# --- a local archive with one source package and an empty binary index -------------
# copy: URIs, so apt keeps its own copy of the indexes as it does of a remote archive's.
archive=$tmp/debian  # "debian" in the URI: only Debian entries are mirrored as deb-src
mkdir -p "$tmp/pkg/tmfetch-1.0/debian/source" "$archive/pool" "$archive/dists/bookworm/main/source" \
  "$archive/dists/bookworm/main/binary-amd64"
(
  cd "$tmp/pkg/tmfetch-1.0"
  echo "3.0 (native)" > debian/source/format
  printf 'Source: tmfetch\nMaintainer: Test <test@example.invalid>\n\nPackage: tmfetch\nArchitecture: all\nDescription: test\n test\n' > debian/control
  printf 'tmfetch (1.0) bookworm; urgency=low\n\n  * Test.\n\n -- Test <test@example.invalid>  Thu, 01 Jan 2026 00:00:00 +0000\n' > debian/changelog
  echo hello > README
  cd .. && dpkg-source -q -b tmfetch-1.0 > /dev/null 2>&1 && mv tmfetch_1.0.* "$archive/pool/"
)
(cd "$archive" && dpkg-scansources pool 2> /dev/null > dists/bookworm/main/source/Sources)
: > "$archive/dists/bookworm/main/binary-amd64/Packages"
{
  printf 'Suite: bookworm\nCodename: bookworm\nComponents: main\nArchitectures: amd64\nDate: %s\nSHA256:\n' \
    "$(date -uR)"
  for f in main/source/Sources main/binary-amd64/Packages; do
    printf ' %s %d %s\n' "$(sha256sum < "$archive/dists/bookworm/$f" | cut -d' ' -f1)" \
      "$(stat -c %s "$archive/dists/bookworm/$f")" "$f"
  done
} > "$archive/dists/bookworm/Release"

# --- a throwaway apt tree --------------------------------------------------------------
new_apt() {  # new_apt <name>: an empty apt tree in $tmp/<name>; sets APT_CONFIG
  local t=$tmp/$1
  mkdir -p "$t/etc/sources.list.d" "$t/etc/apt.conf.d" "$t/etc/preferences.d" "$t/state/lists/partial" \
    "$t/cache/archives/partial"
  : > "$t/etc/sources.list"
  cat > "$t/apt.conf" << EOF
Dir::Etc::sourcelist "$t/etc/sources.list";
Dir::Etc::sourceparts "$t/etc/sources.list.d";
Dir::Etc::parts "$t/etc/apt.conf.d";
Dir::Etc::preferencesparts "$t/etc/preferences.d";
Dir::State "$t/state";
Dir::State::status "$t/state/status";
Dir::Cache "$t/cache";
APT::Architecture "amd64";
APT::Sandbox::User "root";
Acquire::Languages "none";
EOF
  : > "$t/state/status"
  export APT_CONFIG=$t/apt.conf
}
quiet_update() { apt-get update -q > "$tmp/update.log" 2>&1 || { cat "$tmp/update.log" >&2; return 1; }; }
one_folder() {  # one_folder <output> <name>: the output is exactly one line, that folder
  [ "$(printf '%s\n' "$1" | wc -l)" = 1 ] && [ -d "$1" ] && [ "$(basename "$1")" = "$2" ] && [ -f "$1/README" ]
}

echo "debsrc: a deb822 entry, no Sources index"
new_apt deb822
printf 'Types: deb\nURIs: copy:%s\nSuites: bookworm\nComponents: main\nTrusted: yes\n' "$archive" \
  > "$tmp/deb822/etc/sources.list.d/local.sources"
quiet_update
check "no Sources index before" bash -c "! apt-get indextargets --format '\$(IDENTIFIER)' | grep -qx Sources"
mkdir -p "$tmp/src1"
out=$(fetch tmfetch "$tmp/src1" 2> "$tmp/fetch.err") || { cat "$tmp/fetch.err" >&2; out="(fetch failed)"; }
check "fetch prints only the folder (got: $(printf '%q' "$out"))" one_folder "$out" tmfetch-1.0
check "the deb-src entry is announced on standard error" grep -q 'adding .*tallowmoor-deb-src.sources' "$tmp/fetch.err"
entry=$tmp/deb822/etc/sources.list.d/tallowmoor-deb-src.sources
check "the deb-src entry copies the deb entry" grep -qxF "URIs: copy:$archive" "$entry"
check "the deb-src entry keeps the entry's options" grep -qx 'Trusted: yes' "$entry"
before=$(stat -c %Y "$entry")
mv "$archive" "$archive.gone"  # nothing to download from: the folder must do
out2=$(fetch tmfetch "$tmp/src1" 2> "$tmp/fetch.err") || out2="(fetch failed)"
mv "$archive.gone" "$archive"
check "a second fetch reuses the folder" test "$out2" = "$out"
check "a second fetch says nothing and leaves apt alone" \
  bash -c "[ ! -s '$tmp/fetch.err' ] && [ \$(stat -c %Y '$entry') = $before ]"

echo "debsrc: the one-line form with several bracket options, no Sources index"
new_apt oneline
echo "deb [trusted=yes arch=amd64 check-valid-until=no] copy:$archive bookworm main # a comment" \
  > "$tmp/oneline/etc/sources.list"
quiet_update
mkdir -p "$tmp/src2"
out=$(fetch tmfetch "$tmp/src2" 2> "$tmp/fetch.err") || { cat "$tmp/fetch.err" >&2; out="(fetch failed)"; }
check "fetch prints only the folder (got: $(printf '%q' "$out"))" one_folder "$out" tmfetch-1.0
entry=$tmp/oneline/etc/sources.list.d/tallowmoor-deb-src.sources
want=$(printf 'Types: deb-src\nURIs: copy:%s\nSuites: bookworm\nComponents: main\nTrusted: yes\nArchitectures: amd64\nCheck-Valid-Until: no' "$archive")
check "the stanza has the URI, suite, component and every option" test "$(cat "$entry")" = "$want"

echo "debsrc: bracket forms"
stanza() { deb_line_stanza "$@" 2> /dev/null | tr '\n' '|'; }
check "[a=1] glued" test "$(stanza '[arch=amd64]' http://x/debian s c)" = \
  "Types: deb-src|URIs: http://x/debian|Suites: s|Components: c|Architectures: amd64||"
check "[ a=1 b=2 ] spaced" test "$(stanza '[' arch=amd64,i386 'signed-by=/k.gpg' ']' http://x/debian s c d)" = \
  "Types: deb-src|URIs: http://x/debian|Suites: s|Components: c d|Architectures: amd64 i386|Signed-By: /k.gpg||"
check "no options" test "$(stanza http://x/debian s main contrib)" = \
  "Types: deb-src|URIs: http://x/debian|Suites: s|Components: main contrib||"
check "unclosed [ is skipped" test -z "$(stanza '[arch=amd64' http://x/debian s c)"

[ $failures = 0 ] || { echo "debsrc test: $failures failed" >&2; exit 1; }
echo "debsrc test: passed"
