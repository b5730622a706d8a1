#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs a command on an X server of its own (Xvfb, 1280 x 1024, the xcb platform) and ends
# the server with it; the command's exit status is the script's. With XFT_DPI set, the
# server's resources say "Xft.dpi: XFT_DPI", as a desktop's setting for larger text does.
#   [XFT_DPI=120] on_xvfb.sh COMMAND [ARGUMENT...]
# Needs the Debian packages xvfb, xauth and (for XFT_DPI) x11-utils.
set -euo pipefail

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number itself and writes it out once it accepts clients. It
# keeps its resources when a client such as xprop leaves it alone (-noreset).
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
if [ ! -s "$work/display" ]; then
  echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2
  exit 1
fi
export DISPLAY=":$(head -n 1 "$work/display")"
export QT_QPA_PLATFORM=xcb
if [ -n "${XFT_DPI:-}" ]; then
  xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	$XFT_DPI"
fi

# In a sanitizer build, the X libraries' own leaks at exit are not the program's.
printf 'leak:libdbus-1.so\nleak:libxcb\nleak:libX11\nleak:libfontconfig\n' >"$work/lsan.supp"
export LSAN_OPTIONS="suppressions=$work/lsan.supp"

status=0
"$@" || status=$?
exit "$status"
