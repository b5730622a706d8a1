#!/bin/sh
# Builds a Release tree (build-bench), runs the benchmarks and the whole-program figures,
# and writes them as Markdown tables to bench/RESULTS.md and the README's performance
# section (with the core count and date).
#   bench/run-all.sh            everything (about two minutes of measuring)
#   bench/run-all.sh --quick    shorter benchmark runs
# Installs what it needs (scripts/install-deps bench); perf is used where it works.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
min_time=1
[ "${1:-}" = "--quick" ] && min_time=0.1

"$root/scripts/install-deps" bench

if ! cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLITERFAL_TESTS=OFF >/dev/null; then
  echo "Configuring without the windowed program (Qt 6 or FluidSynth missing?)" >&2
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLITERFAL_TESTS=OFF \
    -DLITERFAL_WINDOWED=OFF >/dev/null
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
  "$root/bench/RESULTS.md" "$root/README.md"
[ -x "$build/windowed/literfal" ] && /usr/bin/python3 "$root/bench/measure_windowed.py" "$build/windowed/literfal" "$root/data" "$root/bench/RESULTS.md"
echo "Written: bench/RESULTS.md and the README's performance section"
