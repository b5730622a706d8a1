#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Starts the real literfal on an X server of its own (Xvfb, the xcb platform), checks the
# board in a screenshot, moves and drops the first letter with the keyboard, checks the
# screen again, opens the information window and reads its rules down to their last line,
# and ends the program from its menu ("&Elektu!", "&Fino").
#   smoke_xvfb.sh PROGRAM VORTOJ.BIN
# Needs the Debian packages xvfb, xauth, xdotool, x11-utils and imagemagick.
set -euo pipefail
program=$(realpath "$1")
words=$(realpath "$2")
# The test scripts' shared fixtures (literfal_test.py).
support=$(realpath "$(dirname "$0")/../support")

work=$(mktemp -d)
xvfb_pid=""
game_pid=""
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cp "$words" "$work/VORTOJ.BIN"
# Three beats of piano: a standard MIDI file of format 0.
/usr/bin/python3 -B - "$support" "$work/muziko.mid" <<'EOF'
import sys
sys.path.insert(0, sys.argv[1])
from literfal_test import midi_piece, write_file
write_file(sys.argv[2], midi_piece([60, 64, 67]))
EOF

# Xvfb picks a free display number itself and writes it out once it accepts clients.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n 1 "$work/display")"

# In a sanitizer build, the X libraries' own leaks at exit are not the program's.
printf 'leak:libdbus-1.so\nleak:libxcb\nleak:libX11\n' >"$work/lsan.supp"
export LSAN_OPTIONS="suppressions=$work/lsan.supp"
(cd "$work" && QT_QPA_PLATFORM=xcb exec "$program") >"$work/literfal.log" 2>&1 &
game_pid=$!

window=$(timeout 20 xdotool search --sync --onlyvisible --name '^L I T E R F A L$' | head -n 1) ||
  fail "no game window; $(cat "$work/literfal.log")"

# Writes the window's picture to $work/shot.ppm.
shoot() { import -window "$window" -depth 8 "ppm:$work/shot.ppm"; }

# Prints "board" facts of the screenshot: the client area's top (the first row below the
# menu bar), then for each row of column 0 and of column 5 whether the cell is all yellow.
read_board() {
  /usr/bin/python3 -B - "$support" "$work/shot.ppm" <<'EOF'
import sys
sys.path.insert(0, sys.argv[1])
from literfal_test import Picture
picture = Picture(sys.argv[2])
pixel = picture.pixel
YELLOW, NAVY = (255, 255, 0), (0, 0, 128)
top = next((y for y in range(picture.height) if pixel(73, y) == YELLOW and pixel(40, y) == NAVY), None)
if top is None:
    print("no-board"); sys.exit(0)
def yellow(row, col):
    x0, y0 = 72 + 32 * col, top + 45 * row
    return all(pixel(x, y) == YELLOW for x in range(x0, x0 + 32, 3) for y in range(y0, y0 + 45, 3))
cells = [yellow(r, c) for r in range(9) for c in range(9)]
print("top", top, "yellow", sum(cells))
print("col0", "".join("y" if yellow(r, 0) else "L" for r in range(9)))
print("col5", "".join("y" if yellow(r, 5) else "L" for r in range(9)))
print("navy-left", pixel(40, top + 100) == NAVY, "navy-right", pixel(365, top + 10) == NAVY)
EOF
}

# The start-up picture: 81 yellow cells on navy.
sleep 0.3
shoot
board=$(read_board)
echo "start: $board"
grep -q "yellow 81" <<<"$board" || fail "the board did not start with 81 empty cells"
grep -q "navy-left True navy-right True" <<<"$board" || fail "the window is not navy around the board"

# Wait for the first letter to fall below row 0 of column 5 (a drop on row 0 does not
# move it), then send it to column 0 and drop it.
entered=""
for _ in $(seq 50); do
  shoot
  board=$(read_board)
  if grep -Eq "col5 y+L" <<<"$board"; then entered=yes; break; fi
  sleep 0.1
done
[ -n "$entered" ] || fail "no letter fell in column 5: $board"
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key --delay 30 Left Left Left Left Left space
sleep 0.3
shoot
board=$(read_board)
echo "after keys: $board"
grep -q "col0 yyyyyyyyL" <<<"$board" || fail "the letter was not moved to column 0 and dropped"

# Every window carries the program's icon.
has_icon() {
  local icon
  icon=$(xprop -id "$1" _NET_WM_ICON)
  grep -q 'Icon (16 x 16)' <<<"$icon"
}
has_icon "$window" || fail "the game window has no icon"

# "&Informoj" opens the information window. Its rules memo (353 x 193 at 16, 200) shows all
# of their lines, the last one, "muso.", whole inside it, and has no scroll bar.
xdotool key alt+e
sleep 0.3
xdotool key i
info=$(timeout 10 xdotool search --sync --onlyvisible --name '^Informoj$' | head -n 1) ||
  fail "no information window"
has_icon "$info" || fail "the information window has no icon"

# Prints the memo's text lines as bands of dark ink, "bands N last TOP BOTTOM WIDTH", and
# whether its right edge, where a scroll bar would stand, is all the memo's colour.
read_memo() {
  import -window "$info" -depth 8 "ppm:$work/info.ppm"
  /usr/bin/python3 -B - "$support" "$work/info.ppm" <<'EOF'
import sys
sys.path.insert(0, sys.argv[1])
from literfal_test import Picture
picture = Picture(sys.argv[2])
def dark(x, y):
    return max(picture.pixel(x, y)) < 100
left, right, top, bottom = 16, 352, 200, 392  # the memo, less its right edge
bands, band = [], None
for y in range(top, bottom + 1):
    xs = [x for x in range(left, right) if dark(x, y)]
    if xs and band is None: band = [y, y, min(xs), max(xs)]
    elif xs: band = [band[0], y, min(band[2], min(xs)), max(band[3], max(xs))]
    elif band is not None: bands.append(band); band = None
if band is not None: bands.append(band)
if not bands: print("bands 0"); sys.exit(0)
last = bands[-1]
base = picture.pixel(left, bottom)
edge = all(picture.pixel(x, y) == base for x in range(right, 369) for y in range(top, bottom + 1))
print("bands", len(bands), "last", last[0], last[1], last[3] - last[2] + 1,
      "edge", "plain" if edge else "drawn")
EOF
}

shown=$(read_memo)
echo "rules: $shown"
grep -Eq "^bands (1[0-9]) " <<<"$shown" || fail "the rules memo is not full of text: $shown"
read -r _ _ _ _ bottom lastwidth _ edge <<<"$shown"
[ "$bottom" -lt 390 ] || fail "the last line is cut off at the memo's bottom: $shown"
[ "$lastwidth" -lt 32 ] || fail "the last line is not the short \"muso.\": $shown"
[ "$edge" = plain ] || fail "the rules memo has a scroll bar: $shown"

# Escape closes the information window.
xdotool key Escape
for _ in $(seq 50); do
  xdotool search --onlyvisible --name '^Informoj$' >/dev/null || break
  sleep 0.1
done
if xdotool search --onlyvisible --name '^Informoj$' >/dev/null; then
  fail "the information window did not close"
fi

# "&Fino" from the menu ends the program with status 0.
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key alt+e
sleep 0.3
xdotool key f
for _ in $(seq 50); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$game_pid" 2>/dev/null; then fail "the program did not end on Fino"; fi
status=0
wait "$game_pid" || status=$?
game_pid=""
[ "$status" -eq 0 ] || fail "exit status $status; $(cat "$work/literfal.log")"
echo "PASS"
