# Debian source packages for the wasm libraries (sourced by web/sysroot.sh and its test).
#
# `apt-get source` needs a Sources index. A machine whose apt lists only binary
# archives gets one extra file, tallowmoor-deb-src.sources in apt's sources folder,
# with a deb-src entry for each Debian deb entry (same URIs, suites, components and
# options), then one `apt-get update`. Nothing else in apt's set-up is touched.
#
# Functions whose output is captured (fetch, deb_src_stanzas) print only their result;
# every message goes to standard error. apt's folders come from apt-config, so
# APT_CONFIG points the whole thing at another apt tree.

debsrc_say() { echo "sysroot: $*" >&2; }

# deb_line_stanza WORDS...: the words of one one-line "deb [opt=v ...] URI suite [component...]"
# entry after "deb" -> the same entry as a deb-src stanza.
deb_line_stanza() {
  local opts=() w
  if [ "${1:0:1}" = "[" ]; then
    # Options run up to the word that ends in "]" ("[a=1 b=2]", "[ a=1 ]", "[a=1]").
    w=${1#[}
    shift
    while :; do
      local last=0
      if [ "${w: -1}" = "]" ]; then
        w=${w%]}
        last=1
      fi
      [ -n "$w" ] && opts+=("$w")
      [ $last = 1 ] && break
      [ $# -gt 0 ] || { debsrc_say "unclosed [ in a deb line: skipped"; return 0; }
      w=$1
      shift
    done
  fi
  [ $# -ge 2 ] || { debsrc_say "deb line without URI and suite: skipped"; return 0; }
  printf 'Types: deb-src\nURIs: %s\nSuites: %s\n' "$1" "$2"
  [ $# -ge 3 ] && printf 'Components: %s\n' "${*:3}"
  local o key value
  for o in "${opts[@]}"; do
    key=${o%%=*}
    value=${o#*=}
    [ "$key" != "$o" ] || continue
    case "$key" in
      arch) key=Architectures value=${value//,/ } ;;
      lang) key=Languages value=${value//,/ } ;;
      target) key=Targets value=${value//,/ } ;;
      *[!a-zA-Z-]*) debsrc_say "deb line option '$o' not carried over"; continue ;;
      # Field names are case-blind: signed-by -> Signed-By, trusted -> Trusted.
      *) key=$(echo "$key" | sed -E 's/(^|-)([a-z])/\1\u\2/g') ;;
    esac
    printf '%s: %s\n' "$key" "$value"
  done
  printf '\n'
}

# deb_src_stanzas PARTS_DIR LIST_FILE SKIP_FILE -> deb-src stanzas for every Debian deb entry.
deb_src_stanzas() {
  local parts=$1 list=$2 skip=$3 f line
  for f in "$parts"/*.sources; do
    [ -f "$f" ] && [ "$f" != "$skip" ] || continue
    # deb822 stanzas that list only "deb": the same stanza as "deb-src".
    awk 'BEGIN{RS="";ORS="\n\n"} /(^|\n)Types: deb(\n|$)/ && /debian/ {sub(/Types: deb/,"Types: deb-src"); print}' "$f"
  done
  for f in "$list" "$parts"/*.list; do
    [ -f "$f" ] || continue
    while read -r line; do
      local words=()
      read -ra words <<< "${line%%#*}"
      [ "${words[0]:-}" = deb ] || continue
      deb_line_stanza "${words[@]:1}"
    done < <(grep -E '^[[:space:]]*deb[[:space:]]' "$f" | grep debian)
  done
}

# ensure_deb_src: a Sources index exists after it (adds the entry and updates if needed).
ensure_deb_src() {
  local id file
  while read -r id file; do
    [ "$id" = Sources ] && [ -f "$file" ] && return 0
  done < <(apt-get indextargets --format '$(IDENTIFIER) $(FILENAME)' 2>/dev/null)
  local PARTS= LIST=
  eval "$(apt-config shell PARTS Dir::Etc::sourceparts/d LIST Dir::Etc::sourcelist/f)"
  [ -n "$PARTS" ] || { debsrc_say "apt-config names no sources folder"; return 1; }
  local entry=${PARTS%/}/tallowmoor-deb-src.sources
  local SUDO=
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  if ! apt-get indextargets --format '$(IDENTIFIER)' 2>/dev/null | grep -qx Sources; then
    debsrc_say "adding $entry: apt-get source needs deb-src entries (the same Debian archives as the binary packages)"
    deb_src_stanzas "${PARTS%/}" "$LIST" "$entry" | $SUDO tee "$entry.new" > /dev/null
    if [ ! -s "$entry.new" ]; then
      $SUDO rm -f "$entry.new"
      debsrc_say "no Debian deb entry in $PARTS or $LIST to mirror as deb-src; add one and rerun"
      return 1
    fi
    $SUDO mv "$entry.new" "$entry"
  fi
  debsrc_say "apt-get update for the Sources index"
  $SUDO apt-get update -q >&2
}

# fetch <source package> <into dir> -> prints the unpacked folder, <into>/<package>-<version>,
# nothing else. The version is the one apt would fetch; a folder already there for it is
# used as it is (no download).
fetch() {
  local pkg=$1 into=$2 dsc version dir tmp unpacked
  ensure_deb_src || return 1
  # Lines of --print-uris: 'URI' file size hash; the .dsc file is <package>_<version>.dsc.
  dsc=$(apt-get source --print-uris -q "$pkg" 2> /dev/null | awk '$2 ~ /\.dsc$/ { print $2; exit }')
  version=${dsc#*_}
  version=${version%.dsc}
  [ -n "$dsc" ] && [ -n "$version" ] || { debsrc_say "apt has no source package $pkg"; return 1; }
  dir=$into/$pkg-$version
  if [ ! -f "$dir/.fetched" ]; then
    debsrc_say "fetching Debian's source of $pkg $version into $into"
    tmp=$(mktemp -d "$into/.fetch-XXXXXX")
    (cd "$tmp" && apt-get source -q "$pkg=$version" > "$tmp/log" 2>&1) || {
      cat "$tmp/log" >&2
      rm -rf "$tmp"
      return 1
    }
    unpacked=$(find "$tmp" -mindepth 1 -maxdepth 1 -type d | head -1)
    [ -n "$unpacked" ] || { debsrc_say "apt-get source $pkg unpacked nothing"; rm -rf "$tmp"; return 1; }
    rm -rf "$dir"
    mv "$unpacked" "$dir"
    touch "$dir/.fetched"
    rm -rf "$tmp"
  fi
  echo "$dir"
}
