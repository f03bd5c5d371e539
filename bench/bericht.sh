#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every measurement and prints one table of the figures with their
# targets, and the machine they were taken on. Needs an X display.
set -eu
bench=${1:-build/bench}
zeilen=$(mktemp)
trap 'rm -f "$zeilen"' EXIT
for programm in timing "sound pulseaudio" "sound pipewire" "sound pipewire-vm" pipewire_nativ \
    "last pulseaudio" "last pipewire" "last pipewire-vm" "ruhe pulseaudio" "ruhe pipewire" programm; do
    echo "== $programm" >&2
    # shellcheck disable=SC2086 # the program and its argument
    # Appending: standard error may be a file, which a plain tee would cut
    # short at each program.
    $bench/$programm | tee -a /dev/stderr | grep '^|' >> "$zeilen"
done
echo
echo "Measured on $(date -u +%Y-%m-%d): $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(free -g | awk '/^Mem:/{print $2}') GiB"
echo
echo "| What | Measured | Target |"
echo "|---|---|---|"
cat "$zeilen"
