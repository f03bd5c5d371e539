#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes the README's pictures of the program as it starts: the main window
# with its "Training" menu open, the interval trainer and the chord trainer;
# then the interval trainer on a French, a Polish, a Japanese, a Russian and
# a Hebrew desktop.
# Run it under an X display (make screenshots starts Xvfb). A Windows .exe
# runs under Wine; its pictures get the prefix given as third argument.
set -eu
programm=${1:-build/bin/klangkompass}
ziel=${2:-docs}
vorsilbe=${3:-}

# Marks a list's first row: in GTK's lists the first arrow key selects the
# row the cursor is on, in Windows' lists Home selects it.
starter=
erste_zeile="Home Down"
case "$programm" in *.exe) starter=wine erste_zeile=Home ;; esac
LANG=de_DE.UTF-8 LC_ALL= NO_AT_BRIDGE=1 $starter "$programm" >/dev/null 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

fenster() { xdotool search --sync --onlyvisible --name "^$1\$" | head -n 1; }
tasten() { for t in "$@"; do xdotool key "$t"; sleep 0.3; done; }
# The window's rectangle on the screen, as import's -crop wants it.
rechteck() {
    eval "$(xdotool getwindowgeometry --shell "$1")"
    echo "${WIDTH}x${HEIGHT}+${X}+${Y}"
}

haupt=$(fenster Klangkompass)
xdotool windowfocus --sync "$haupt"
sleep 0.5
tasten F10 Right Down
sleep 0.5
import -window root -crop "$(rechteck "$haupt")" +repage "$ziel/${vorsilbe}hauptfenster.png"
tasten Return

trainer=$(fenster Intervalltrainer)
xdotool windowfocus --sync "$trainer"
tasten $erste_zeile Down Down Down Down Down Down Down   # "Quinte" marked
sleep 0.5
import -window "$trainer" "$ziel/${vorsilbe}intervalltrainer.png"
tasten Escape

xdotool windowfocus --sync "$haupt"
tasten F10 Right Down Down Return
trainer=$(fenster "Akkorde Erkennen")
xdotool windowfocus --sync "$trainer"
tasten $erste_zeile Down Down Down Down Tab space   # "Dominantsept", inversions allowed
sleep 0.5
import -window "$trainer" "$ziel/${vorsilbe}akkordtrainer.png"
tasten Escape
kill "$pid"
wait "$pid" 2>/dev/null || true
bilder="${vorsilbe}hauptfenster.png ${vorsilbe}intervalltrainer.png ${vorsilbe}akkordtrainer.png"

# GTK mirrors the windows for Hebrew only where the C library knows the
# locale: it is compiled here as a Hebrew desktop has it. In the mirrored
# menu bar the next menu lies to the left.
orte=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$orte"' EXIT
[ -n "$starter" ] || localedef -i he_IL -f UTF-8 "$orte/he_IL.UTF-8"

# The interval trainer in other languages, found as the window that has the
# keyboard once it opened (its title is the language's).
for sprache in fr_FR pl_PL ja_JP ru_RU he_IL; do
    kurz=${sprache%_*}
    naechstes=Right ort=
    if [ "$kurz" = he ] && [ -z "$starter" ]; then naechstes=Left ort=$orte; fi
    env ${ort:+LOCPATH=$ort} LANG=$sprache.UTF-8 LC_ALL= NO_AT_BRIDGE=1 $starter "$programm" \
        >/dev/null 2>&1 &
    pid=$!
    haupt=$(fenster Klangkompass)
    xdotool windowfocus --sync "$haupt"
    sleep 0.5
    tasten F10 $naechstes Down Return
    sleep 1
    trainer=$(xdotool getwindowfocus)
    tasten $erste_zeile Down Down Down Down Down Down Down
    sleep 0.5
    import -window "$trainer" "$ziel/${vorsilbe}intervalltrainer-$kurz.png"
    tasten Escape
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    bilder="$bilder ${vorsilbe}intervalltrainer-$kurz.png"
done
echo "pictures in $ziel: $bilder"
