#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the fuzz targets with clang, or runs one of them.
#   fuzz.sh build BUILD_DIR
#   fuzz.sh run BUILD_DIR TARGET [libFuzzer options...]
# BUILD_DIR may be relative to the folder the script is started from.
# A run starts from the committed corpus (tests/fuzz/corpus/TARGET), which it never
# changes: new inputs go to $FUZZ_NEW_INPUTS when that is set (kept), otherwise to a
# scratch folder that is removed afterwards. An input that fails is printed in hex and
# copied into the folder the script was started from.
# Exit status 77 means skipped (no clang or no libFuzzer on this machine).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
command=${1:-}
build=${2:-}
usage() {
  echo "usage: $0 build BUILD_DIR | run BUILD_DIR TARGET [options]" >&2
  exit 2
}
[ -n "$build" ] || usage

case "$command" in
  build)
    if ! command -v clang++ >/dev/null 2>&1; then
      echo "clang++ is missing: fuzz targets not built" >&2
      exit 77
    fi
    mkdir -p "$build"
    cmake -S "$here/targets" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_COMPILER=clang++ >"$build/configure.log" 2>&1 ||
      { cat "$build/configure.log" >&2; exit 1; }
    cmake --build "$build" -j"${FUZZ_JOBS:-2}"
    ;;
  run)
    [ $# -ge 3 ] || usage
    target=$3
    shift 3
    case "$build" in
      /*) ;;
      *) build=$(pwd)/$build ;;  # the run changes folder below
    esac
    if [ ! -x "$build/$target" ]; then
      echo "$build/$target is missing (no clang?): skipped" >&2
      exit 77
    fi
    origin=$(pwd)
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    new="${FUZZ_NEW_INPUTS:-$scratch/new}"
    mkdir -p "$new"
    cd "$scratch"  # libFuzzer's own files (logs of -jobs) land here
    # libFuzzer's own failure status is 77 by default, our "skipped": make it 1.
    "$build/$target" -error_exitcode=1 -artifact_prefix="$scratch/" "$@" \
      "$new" "$here/corpus/$target" || {
      status=$?
      [ "$status" -eq 77 ] && status=1
      for crash in "$scratch"/crash-* "$scratch"/leak-* "$scratch"/timeout-*; do
        if [ -e "$crash" ]; then
          echo "input that failed ($crash), as hex:"
          od -An -tx1 "$crash" | head -20
          cp "$crash" "$origin/" && echo "copied to $origin/$(basename "$crash")"
        fi
      done
      exit $status
    }
    ;;
  *) usage ;;
esac
