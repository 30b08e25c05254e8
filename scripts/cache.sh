# Sourced by the build scripts: where work that outlives a clone is kept.
#
# TALLOW_CACHE (default ~/.cache/tallowmoor, i.e. /root/.cache/tallowmoor for CI as root)
# holds the wasm libraries (web-sysroot/, one folder per key of what built them), their
# Debian sources (web-src/) and the compiler cache (ccache/). It lives outside the clone
# so a fresh clone on the same machine reuses it, and in the user's own cache folder so
# it needs no root and `rm -rf` of it is always safe: everything in it is rebuilt.
TALLOW_CACHE=${TALLOW_CACHE:-${XDG_CACHE_HOME:-${HOME:?HOME is not set}/.cache}/tallowmoor}
mkdir -p "$TALLOW_CACHE"
export TALLOW_CACHE

# use_ccache: the compiler cache in $TALLOW_CACHE/ccache (unless CCACHE_DIR says where),
# keyed relative to this clone (CCACHE_BASEDIR; NOHASHDIR since -g would name the folder),
# so a clone elsewhere hits what this one built. Depend mode: a miss takes the headers from
# the compiler's own -MD list (CMake asks for it) instead of running the preprocessor
# first, which made a cold build a tenth slower (a quarter for em++, a Python program).
# Returns 1 without ccache.
use_ccache() {
  command -v ccache > /dev/null || return 1
  export CCACHE_DIR=${CCACHE_DIR:-$TALLOW_CACHE/ccache} CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1 CCACHE_DEPEND=1
  export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
}
