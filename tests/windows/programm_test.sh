#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The real klangkompass.exe under Wine on the test's X display, as a user
# meets it: the main window and its menus; from the keyboard (F10, arrows,
# Return) the MIDI settings and the interval trainer; "Quinte" marked and "Nächstes
# Intervall!" pressed, which on a machine without any MIDI device gives the
# player's error line on standard output; the answer "Quinte" and its
# verdict box "Richtig!"; then the main window closed, and the program ends
# with exit status 0.
# Usage: programm_test.sh <wine> <klangkompass.exe> <fenster.exe> <work dir>
set -u
wine="$1" programm="$2" fenster="$3" ordner="$4"
mkdir -p "$ordner"
rm -f "$ordner/ausgabe" "$ordner/fehler"
fehlschlag=0
pruefe() {  # <what> <command...>: notes a failure, goes on
  was="$1"; shift
  if "$@"; then echo "ok: $was"; else echo "FEHLER: $was"; fehlschlag=1; fi
}
fenster() { "$wine" "$fenster" "$@"; }
tasten() {
  for t in "$@"; do xdotool key "$t"; sleep 0.15; done
}
zustand() { fenster zeigen >"$ordner/fenster"; }
hat() { grep -qxF "$1" "$ordner/fenster"; }
kommt() {  # <line> [seconds]: waits until a window shows that line
  i=0
  while [ "$i" -lt "${2:-5}0" ]; do
    zustand; hat "$1" && return 0; sleep 0.1; i=$((i + 1))
  done
  return 1
}
geht() {  # <title> [seconds]: waits until no window has that title
  i=0
  while [ "$i" -lt "${2:-5}0" ]; do
    zustand; hat "fenster $1" || return 0; sleep 0.1; i=$((i + 1))
  done
  return 1
}

# The German texts, as in the C locale.
LC_ALL=C "$wine" "$programm" >"$ordner/ausgabe" 2>"$ordner/fehler" &
pid=$!
if ! fenster warten Klangkompass 60; then
  echo "FEHLER: kein Hauptfenster \"Klangkompass\""; kill "$pid"; exit 1
fi
echo "ok: Hauptfenster \"Klangkompass\""
# (Windows keeps a window's menus in the process that made them, so their
# labels are read by the dialog tests inside the program; here the three
# menus are walked from the keyboard.) The third menu holds
# "MIDI-Einstellungen": the port list (empty here), then the question for
# the number. Boxes are confirmed with Space on their OK button: it acts
# when the key is released, so no key reaches the window behind.
fenster vorn Klangkompass
tasten F10 Right Right Down Return
pruefe "Einstellungen → MIDI-Einstellungen: die Portliste" fenster warten Message 10
tasten space
pruefe "dann die Frage nach der Nummer" fenster warten "Device festlegen:" 10
tasten Escape
pruefe "Escape schließt die Frage" geht "Device festlegen:"

tasten F10 Right Down Return
pruefe "Training → Intervalle über F10, Pfeile, Return" fenster warten Intervalltrainer 10

# The list has the keyboard: Home marks "Prime", seven arrows reach
# "Quinte", marked alone; three tabs on to "Nächstes Intervall!".
tasten Home Down Down Down Down Down Down Down Tab Tab Tab space
printf 'Error opening the default MIDI Out device!\r\n' >"$ordner/erwartet"
# Until the line is there (a busy machine may take a while), then exactly it.
i=0
while [ "$(wc -c <"$ordner/ausgabe")" -lt "$(wc -c <"$ordner/erwartet")" ] && [ $i -lt 100 ]; do
  sleep 0.1; i=$((i + 1))
done
pruefe "genau die Fehlerzeile auf der Standardausgabe" cmp "$ordner/erwartet" "$ordner/ausgabe"

# "Wiederholen", the play modes, then the answer buttons up to "Quinte".
tasten Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab space
pruefe "Urteil \"Richtig!\"" kommt "  Static Richtig!"
tasten space
pruefe "Space schließt das Urteil" geht Message
tasten Escape
pruefe "Escape schließt den Intervalltrainer" geht Intervalltrainer

fenster schliessen Klangkompass
i=0
while kill -0 "$pid" 2>/dev/null && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
if kill -0 "$pid" 2>/dev/null; then
  echo "FEHLER: das Programm läuft 5 s nach dem Schließen noch"; kill "$pid"; exit 1
fi
wait "$pid"
status=$?
pruefe "Exit-Status 0 (war $status)" test "$status" -eq 0
pruefe "sonst nichts auf der Standardausgabe" cmp "$ordner/erwartet" "$ordner/ausgabe"
[ "$fehlschlag" -eq 0 ] || { echo "--- Fenster:"; cat "$ordner/fenster"; }
exit "$fehlschlag"
