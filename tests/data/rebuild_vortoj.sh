#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Rebuilds the word list from the Debian packages and compares it byte for byte with
# the shipped data/VORTOJ.BIN. Only meaningful with exactly the package versions that
# made the shipped file (listed in data/VORTOJ.BIN.sources); otherwise it skips (77).
# Usage: rebuild_vortoj.sh TOOL DATA_DIR
set -u
tool=$1
data=$2
sources="$data/VORTOJ.BIN.sources"

for package in wesperanto dict-freedict-epo-eng fortunes-eo; do
  wanted=$(sed -n "s/^$package //p" "$sources")
  have=$(dpkg-query -W -f='${Version}' "$package" 2>/dev/null || true)
  if [ -z "$wanted" ]; then
    echo "no version of $package in $sources"
    exit 1
  fi
  if [ "$have" != "$wanted" ]; then
    echo "skipped: $package ${have:-not installed} is here, the word list was made from $wanted"
    exit 77
  fi
done

out=$(mktemp -d) || exit 1
trap 'rm -rf "$out"' EXIT
/usr/bin/python3 "$tool" "$out/VORTOJ.BIN" || exit 1
cmp "$data/VORTOJ.BIN" "$out/VORTOJ.BIN" || exit 1
cmp "$sources" "$out/VORTOJ.BIN.sources" || exit 1
echo "VORTOJ.BIN rebuilt byte for byte"
