#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Rebuilds a data file from the Debian packages and compares it byte for byte with the
# shipped one and its .sources. Only meaningful with exactly the package versions that
# made the shipped file (listed in its .sources); otherwise it skips (77).
# Usage: rebuild_data.sh TOOL DATA_FILE PACKAGE...
set -u
tool=$1
shipped=$2
shift 2
sources="$shipped.sources"

for package in "$@"; do
  wanted=$(sed -n "s/^$package //p" "$sources")
  have=$(dpkg-query -W -f='${Version}' "$package" 2>/dev/null || true)
  if [ -z "$wanted" ]; then
    echo "no version of $package in $sources"
    exit 1
  fi
  if [ "$have" != "$wanted" ]; then
    echo "skipped: $package ${have:-not installed} is here, $(basename "$shipped") was made from $wanted"
    exit 77
  fi
done

out=$(mktemp -d) || exit 1
trap 'rm -rf "$out"' EXIT
name=$(basename "$shipped")
/usr/bin/python3 "$tool" "$out/$name" >/dev/null || exit 1
cmp "$shipped" "$out/$name" || exit 1
cmp "$sources" "$out/$name.sources" || exit 1
echo "$name rebuilt byte for byte"
