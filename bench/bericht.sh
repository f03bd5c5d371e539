#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every measurement and prints one table of the figures with their
# targets, and the machine they were taken on. Needs an X display.
set -eu
bench=${1:-build/bench}
zeilen=$(mktemp)
trap 'rm -f "$zeilen"' EXIT
# CPU time the hypervisor took from this virtual machine (steal), in ms: a
# busy host holds the sound server and the recorder as much as the program.
gestohlen() { awk -v hz="$(getconf CLK_TCK)" '/^cpu /{print int($9 * 1000 / hz)}' /proc/stat; }
anfang=$(gestohlen)
for programm in timing "sound pulseaudio" "sound pipewire" "sound pipewire-vm" pipewire_nativ \
    "last pulseaudio" "last pipewire" "last pipewire-vm" "ruhe pulseaudio" "ruhe pipewire" programm; do
    echo "== $programm" >&2
    vorher=$(gestohlen)
    # shellcheck disable=SC2086 # the program and its argument
    # Appending: standard error may be a file, which a plain tee would cut
    # short at each program.
    $bench/$programm | tee -a /dev/stderr | grep '^|' >> "$zeilen"
    echo "(the host took $(($(gestohlen) - vorher)) ms of the cores' time meanwhile)" >&2
done
echo
echo "Measured on $(date -u +%Y-%m-%d): $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(free -g | awk '/^Mem:/{print $2}') GiB; the host took $(($(gestohlen) - anfang)) ms of the cores' time during the run"
echo
echo "| What | Measured | Target |"
echo "|---|---|---|"
cat "$zeilen"
