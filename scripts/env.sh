# Shared settings of the scripts: build folder and a compiler cache that fresh clones hit too.
repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${KESTOVAR_BUILD_DIR:-$repo_root/build}"
export CCACHE_BASEDIR="$repo_root"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-10G}"
jobs="${KESTOVAR_JOBS:-$(nproc)}"

configure_and_build() {
  local type="${1:-Debug}"
  shift || true
  cmake -S "$repo_root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
  cmake --build "$build_dir" -j "$jobs"
}
