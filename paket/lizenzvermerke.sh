#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Gives every tracked source file its licence notice: one SPDX line at its
# top (after a "#!" line or an XML declaration), in the file's own comment
# syntax. Files that have one keep it as it is; nothing else changes.
# With --pruefen it changes nothing and names the files of the commit
# (HEAD unless given) that lack one, with status 1 if any does.
# Usage: lizenzvermerke.sh [--pruefen [commit]]
set -eu
# All in one block, read whole before it runs: the script gives itself a
# notice too when it has none.
{
cd "$(dirname "$0")/.."
gpl="SPDX-License-Identifier: GPL-3.0-or-later"

vermerk() { # the notice line for a file, or nothing for a file that takes none
  case "$1" in
    *.metainfo.xml.in) echo "<!-- SPDX-License-Identifier: CC0-1.0 -->" ;;
    *.cpp | *.h | *.rc.in) echo "// $gpl" ;;
    *.svg) echo "<!-- $gpl -->" ;;
    *.1) echo ".\\\" $gpl" ;;
    *.nsi) echo "; $gpl" ;;
    *.sh | *.cmake | *.po | *.desktop | CMakeLists.txt | */CMakeLists.txt | Makefile | \
      .ci/run | debian/rules | debian/tests/control | debian/tests/[a-z]*) echo "# $gpl" ;;
  esac
}

if [ "${1:-}" = --pruefen ]; then
  commit="$(git rev-parse --verify "${2:-HEAD}^{commit}")"
  fehlend=""
  for f in $(git ls-tree -r --name-only "$commit"); do
    [ -n "$(vermerk "$f")" ] || continue
    git show "$commit:$f" | head -n 3 | grep -q "SPDX-License-Identifier" ||
      fehlend="$fehlend $f"
  done
  [ -z "$fehlend" ] && exit 0
  echo "No licence notice (paket/lizenzvermerke.sh gives one):$fehlend" | fold -s -w 78 >&2
  exit 1
fi

for f in $(git ls-files); do
  zeile="$(vermerk "$f")"
  [ -n "$zeile" ] || continue
  head -n 3 "$f" | grep -q "SPDX-License-Identifier" && continue
  if head -n 1 "$f" | grep -q '^#!\|^<?xml'; then
    { head -n 1 "$f"; printf '%s\n' "$zeile"; tail -n +2 "$f"; } >"$f.vermerk"
  else
    { printf '%s\n' "$zeile"; cat "$f"; } >"$f.vermerk"
  fi
  cat "$f.vermerk" >"$f"
  rm "$f.vermerk"
done
exit 0
}
