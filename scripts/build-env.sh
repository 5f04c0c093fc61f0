# Sourced by the scripts that build (test.sh, run.sh, fuzz.sh), from the top of
# the tree: the compiler cache's settings, the same for every build.
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
# Clones in other folders share the cache: paths are hashed relative to the tree.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
# The test programs and the windows use precompiled headers; ccache caches a
# file compiled with one only when it may ignore the header's time stamps and
# the macros defined before it.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
ccache --max-size=5G >/dev/null 2>&1 || true
