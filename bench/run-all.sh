#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds a Release tree (build-bench), runs the benchmarks and the whole-program figures,
# and writes them as Markdown tables, with the core count and date, into the section of
# bench/RESULTS.md between its markers (the rest of that file is written by hand).
#   bench/run-all.sh            everything (about four minutes); the figures go to
#                               build-bench/RESULTS.md, no tracked file changes
#   bench/run-all.sh --write    the same, written into bench/RESULTS.md
#   bench/run-all.sh --quick    shorter benchmark runs (may be given with --write)
# Installs what it needs (scripts/install-deps bench); perf is used where it works.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
min_time=1
out="$build/RESULTS.md"
for option in "$@"; do
  case "$option" in
    --quick) min_time=0.1 ;;
    --write) out="$root/bench/RESULTS.md" ;;
    *) echo "usage: $0 [--quick] [--write]" >&2; exit 2 ;;
  esac
done

"$root/scripts/install-deps" bench

if ! (cd "$root" && cmake --preset bench >/dev/null); then
  echo "Configuring without the windowed program (Qt 6 or FluidSynth missing?)" >&2
  (cd "$root" && cmake --preset bench -DLITERFAL_WINDOWED=OFF >/dev/null)
fi
targets="literfal_bench lflinux"
if grep -q "^LITERFAL_WINDOWED:BOOL=ON" "$build/CMakeCache.txt" &&
   [ -d "$build/windowed/CMakeFiles/literfal.dir" ]; then
  targets="$targets literfal"
fi
# shellcheck disable=SC2086
cmake --build "$build" -j"$(nproc)" --target $targets

"$build/bench/literfal_bench" --benchmark_min_time="$min_time" --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true \
  --benchmark_out="$build/bench.json" --benchmark_out_format=json

/usr/bin/python3 "$root/bench/measure.py" "$build" "$root/data" "$build/bench.json" \
  "$root/bench/RESULTS.md" "$out"
if [ -x "$build/windowed/literfal" ]; then
  /usr/bin/python3 "$root/bench/measure_windowed.py" "$build/windowed/literfal" "$root/data" "$out"
fi
echo "Written: $out"
