#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Measures the console program lflinux in a pseudo-terminal of 80x25: the CPU time it
# uses over 20 s in the menu and over 20 s of a game without keys, and the bytes it
# writes to the terminal per tick. Prints figures; nothing passes or fails on time.
#   bench/measure_console.sh [--seconds N] [LFLINUX]
# LFLINUX is a path to the program, relative or absolute; by default the Release build
# of ./play (build-play/console/lflinux), made with `./play --build-only` when missing.
# --seconds N measures N seconds each instead of 20.
# Needs /usr/bin/python3 with Debian's python3-pexpect.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=20
program=""
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) [ $# -ge 2 ] || { echo "--seconds needs a number" >&2; exit 2; }
               seconds=$2; shift 2 ;;
    -*) echo "usage: $0 [--seconds N] [LFLINUX]" >&2; exit 2 ;;
    *) program=$1; shift ;;
  esac
done
case "$seconds" in
  ''|*[!0-9.]*) echo "--seconds takes a number of seconds, not '$seconds'" >&2; exit 2 ;;
esac
if [ -z "$program" ]; then
  program=$root/build-play/console/lflinux
  [ -x "$program" ] || "$root/play" --build-only lflinux
fi
[ -x "$program" ] || { echo "no lflinux at $program (build it first)" >&2; exit 2; }
# The measurement runs in a folder of its own: the path must not depend on this one.
program=$(readlink -f "$program")
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
if [ -f "$root/data/VORTOJ.BIN" ]; then
  cp "$root/data/VORTOJ.BIN" "$folder/"
  words="data/VORTOJ.BIN"
else
  head -c 141616 /dev/zero >"$folder/VORTOJ.BIN"
  words="an empty word list (data/VORTOJ.BIN missing)"
fi
echo "lflinux: $program"
echo "word list: $words; ${seconds} s per measurement; $(nproc) CPUs; $(uname -r)"
/usr/bin/python3 - "$program" "$folder" "$seconds" <<'PY'
import shlex, sys, time, pexpect

program, folder, seconds = sys.argv[1], sys.argv[2], float(sys.argv[3])
# Quoted: pexpect splits a command given without arguments as a shell would.
child = pexpect.spawn(shlex.quote(program), cwd=folder, dimensions=(25, 80))

def cpu_ns():
    # Time on a CPU, in nanoseconds, as the scheduler counts it.
    with open("/proc/%d/schedstat" % child.pid) as f:
        return int(f.read().split()[0])

def drain(duration):
    """Reads the output for `duration` seconds; returns (bytes, chunk times and sizes)."""
    chunks = []
    end = time.monotonic() + duration
    while True:
        left = end - time.monotonic()
        if left <= 0:
            return chunks
        try:
            data = child.read_nonblocking(65536, timeout=left)
            chunks.append((time.monotonic(), len(data)))
        except pexpect.TIMEOUT:
            pass

child.expect_exact("| 4. Fino")
drain(0.5)
start = cpu_ns()
drain(seconds)
menu = (cpu_ns() - start) / 1e9
print("menu:  CPU %.4f s over %.0f s (%.4f %%)" % (menu, seconds, 100 * menu / seconds))

child.send("1")
start = cpu_ns()
began = time.monotonic()
chunks = drain(seconds)
game = (cpu_ns() - start) / 1e9
print("game without keys: CPU %.4f s over %.0f s (%.4f %%)" % (game, seconds, 100 * game / seconds))

# Group the output into bursts (each tick writes at once, ticks are 0.51 s apart).
bursts = []
last = None
for when, size in chunks:
    if last is None or when - last > 0.1:
        bursts.append(0)
    bursts[-1] += size
    last = when
total = sum(size for _, size in chunks)
first = bursts.pop(0) if bursts else 0  # the cleared screen and the first REDRAW
ticks = int((time.monotonic() - began) / 0.51)
print("bytes to the terminal: %d in %.0f s; first screen %d bytes" % (total, seconds, first))
if bursts:
    print("ticks that draw: %d, bytes each: min %d, mean %.0f, max %d" %
          (len(bursts), min(bursts), sum(bursts) / len(bursts), max(bursts)))
print("all ticks (about %d at 51 hundredths): %.0f bytes per tick on average" %
      (ticks, (total - first) / max(ticks, 1)))
child.sendcontrol("[")
time.sleep(0.1)
child.terminate(force=True)
PY
