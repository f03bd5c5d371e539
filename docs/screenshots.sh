#!/bin/sh
# Takes the README's pictures of the program as it starts: the main window
# with its "Training" menu open, the interval trainer and the chord trainer.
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
echo "pictures in $ziel: ${vorsilbe}hauptfenster.png ${vorsilbe}intervalltrainer.png ${vorsilbe}akkordtrainer.png"
