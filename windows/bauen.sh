#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds the Windows program with MinGW-w64 against the toolkit built
# (or cached) by wx_bauen.sh. Usage: bauen.sh <build dir> [targets]
set -eu
quelle="$(cd "$(dirname "$0")/.." && pwd)"
bau="$1"; shift
wx="$("$quelle/windows/wx_bauen.sh" | tail -n 1)"
cmake -S "$quelle" -B "$bau" -DCMAKE_TOOLCHAIN_FILE="$quelle/windows/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DwxWidgets_CONFIG_EXECUTABLE="$wx/bin/wx-config"
if [ "$#" -gt 0 ]; then
  for ziel in "$@"; do cmake --build "$bau" -j "$(nproc)" --target "$ziel"; done
else
  cmake --build "$bau" -j "$(nproc)"
fi
