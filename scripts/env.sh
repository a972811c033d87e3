# Shared settings of the scripts: build folder and a compiler cache that fresh clones hit too.
repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${KESTOVAR_BUILD_DIR:-$repo_root/build}"
export CCACHE_BASEDIR="$repo_root"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-10G}"
# Qt Test puts the build and source folders into every test file's flags; no test reads them (the
# shared test main does not use QTEST_MAIN), so they stay out of the hash and a clone elsewhere hits.
export CCACHE_IGNOREOPTIONS="-DQT_TESTCASE_BUILDDIR=* -DQT_TESTCASE_SOURCEDIR=*"
jobs="${KESTOVAR_JOBS:-$(nproc)}"

# CMake's Ninja generator does not rerun moc when a globbed header or test source appears: when the
# set of those files changed since the last build, make every moc step run again.
refresh_moc_when_headers_change() {
  local stamp="$build_dir/.header-list"
  local now
  now=$(cd "$repo_root" && { find app platform engine host tests -name '*.h'; find tests -name '*_test.cpp'; } 2>/dev/null | sort | md5sum)
  if [[ -d "$build_dir" && "$(cat "$stamp" 2>/dev/null)" != "$now" ]]; then
    find "$build_dir" -path '*_autogen/timestamp' -delete 2>/dev/null || true
  fi
  mkdir -p "$build_dir" && echo "$now" >"$stamp"
}

configure_and_build() {
  local type="${1:-Debug}"
  shift || true
  refresh_moc_when_headers_change
  cmake -S "$repo_root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
  cmake --build "$build_dir" -j "$jobs"
}
