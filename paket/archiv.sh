#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Prints the Debian archive this system's apt already uses for its own
# release (deb822 .sources files and one-line .list files alike), so that
# nothing of the project names an archive host. The same archive serves the
# other Debian releases too.
set -eu
. /etc/os-release
suite="$VERSION_CODENAME"
{
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -r "$f" ] && { cat "$f"; echo; }
  done
} | awk -v suite="$suite" '
  /^[ \t]*$/ { if (ok && uri != "") { print uri; exit } ok = 0; uri = ""; next }
  /^URIs:/   { uri = $2 }
  /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == suite) ok = 1 }
  END        { if (ok && uri != "") print uri }
' | head -n 1 | grep . && exit 0
cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
  awk -v suite="$suite" '
    $1 == "deb" { n = 2; if ($2 ~ /^\[/) { while ($n !~ /\]$/) n++; n++ }
                  if ($(n + 1) == suite) { print $n; exit } }' | grep . ||
  { echo "archiv.sh: apt knows no archive for $suite" >&2; exit 1; }
