#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs an end-to-end test. When every failure in it was its own sound
# server losing its mix (the witness shows it, and the test says "the
# test's fixture failed, not the program"), it is run once more: a second
# take, never a retry until green. Any other failure stands at once.
set -u
ausgabe=$(mktemp)
trap 'rm -f "$ausgabe"' EXIT
"$@" >"$ausgabe" 2>&1
status=$?
cat "$ausgabe"
fehler=$(grep -c ': Failure$' "$ausgabe")
server=$(grep -c "the test's fixture failed, not the program" "$ausgabe")
if [ "$status" -ne 0 ] && [ "$fehler" -gt 0 ] && [ "$fehler" -eq "$server" ]; then
    echo "== the sound server spoilt the take ($server times); a second take:"
    "$@"
    exit $?
fi
exit "$status"
