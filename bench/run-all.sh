#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds a Release tree (build-bench), runs the benchmarks and the whole-program figures,
# and writes them as Markdown tables, with the core count and date, into the section of
# bench/RESULTS.md between its markers (the rest of that file is written by hand).
#   bench/run-all.sh            everything (about eight minutes); the figures go to
#                               build-bench/RESULTS.md, no tracked file changes
#   bench/run-all.sh --write    the same, written into bench/RESULTS.md
#   bench/run-all.sh --quick    shorter benchmark runs (may be given with --write)
# Installs what it needs (scripts/install-deps bench); perf is used where it works. The web
# page's figures need the web build (build-web) and Chromium; Lighthouse is installed from
# npm into build-bench/lighthouse the first time.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
min_time=1
web_options=""
out="$build/RESULTS.md"
for option in "$@"; do
  case "$option" in
    --quick) min_time=0.1; web_options="--rounds 5 --seconds 5" ;;
    --write) out="$root/bench/RESULTS.md" ;;
    *) echo "usage: $0 [--quick] [--write]" >&2; exit 2 ;;
  esac
done

"$root/scripts/install-deps" bench

if ! (cd "$root" && cmake --preset bench >/dev/null); then
  echo "Configuring without the windowed program (Qt 6 or FluidSynth missing?)" >&2
  (cd "$root" && cmake --preset bench -DLITERFAL_WINDOWED=OFF >/dev/null)
fi
targets="literfal_bench literfal_search_bench lflinux"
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
# The web page: the site and the word search as a WebAssembly module, beside the same
# search built natively above.
if (cd "$root" && cmake --preset web >/dev/null) &&
   cmake --build "$root/build-web" -j"$(nproc)" --target site literfal_web_bench; then
  # shellcheck disable=SC2086
  /usr/bin/python3 "$root/bench/measure_web.py" "$root/build-web/site" \
    "$root/build-web/bench/literfal_web_bench.wasm" "$build/bench/literfal_search_bench" \
    "$root/data" "$out" --lighthouse "$build/lighthouse" $web_options
else
  echo "No web figures: the web build failed (scripts/install-deps web)" >&2
fi
echo "Written: $out"
