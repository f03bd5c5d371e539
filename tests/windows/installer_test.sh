#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The installer under Wine: a silent installation puts the program, its
# catalogs and the toolkit's (the installed program opens its interval
# trainer under its French, Japanese, Russian and Korean titles on such systems,
# and the toolkit's number dialog reads "Abbrechen" on a German one), the
# uninstaller, a Start-menu entry and the entry in the list of installed
# programs in place; the uninstaller removes all of them again.
# Usage: installer_test.sh <wine> <setup.exe> <fenster.exe>
set -u
wine="$1" installer="$2" fenster="$3"
laufwerk="${WINEPREFIX:-$HOME/.wine}/drive_c"
ziel="$laufwerk/Program Files/Klangkompass"
menue="$laufwerk/ProgramData/Microsoft/Windows/Start Menu/Programs/Klangkompass.lnk"
schluessel='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Klangkompass'
dateien="klangkompass.exe uninstall.exe"
for s in ar ca cs da el en es fi fr he hu it ja ko nb nl pl pt_BR ro ru sv tr uk zh_CN; do
  dateien="$dateien $s/LC_MESSAGES/kompas.mo"
done
for s in de ca cs da el es fi fr hu it ja nl pl ru sv tr uk zh_CN; do
  dateien="$dateien $s/LC_MESSAGES/wxstd-3.2.mo"
done
fehlschlag=0
pruefe() {
  was="$1"; shift
  if "$@"; then echo "ok: $was"; else echo "FEHLER: $was"; fehlschlag=1; fi
}
eingetragen() { "$wine" reg query "$schluessel" /v DisplayName >/dev/null 2>&1; }
ausgetragen() { ! eingetragen; }

pruefe "Installation ohne Fehler" "$wine" "$installer" /S
for f in $dateien; do pruefe "installiert: $f" test -s "$ziel/$f"; done
pruefe "Eintrag im Startmenü" test -s "$menue"
pruefe "unter den installierten Programmen" eingetragen

echo "--- installiert:"
(cd "$ziel" && find . -type f | sort)

# The installed program with the system language $1: keys (=<title> waits
# for that window) up to the window $2, which is listed into fenster.txt,
# then Escape, and the program closed.
in_sprache() {
  sprache="$1" titel="$2"; shift 2
  LC_ALL= LANG="$sprache" "$wine" "$ziel/klangkompass.exe" >/dev/null 2>&1 &
  pid=$!
  "$wine" "$fenster" warten Klangkompass 60 && "$wine" "$fenster" vorn Klangkompass
  for t in "$@"; do
    case "$t" in =*) "$wine" "$fenster" warten "${t#=}" 10 ;; *) xdotool key "$t"; sleep 0.15 ;; esac
  done
  pruefe "$sprache: \"$titel\"" "$wine" "$fenster" warten "$titel" 10
  "$wine" "$fenster" zeigen >"$laufwerk/fenster.txt"
  xdotool key Escape
  i=0
  while "$wine" "$fenster" warten "$titel" 0 && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
  "$wine" "$fenster" schliessen Klangkompass
  i=0
  while kill -0 "$pid" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
  kill "$pid" 2>/dev/null && pruefe "das installierte Programm endet mit seinem Fenster" false
  wait "$pid"
}
# French from the program's catalog beside it; German standard buttons in
# the number dialog from the toolkit's.
in_sprache fr_FR.UTF-8 "Entraînement aux intervalles" F10 Right Down Return
in_sprache ja_JP.UTF-8 "音程の練習" F10 Right Down Return
in_sprache ru_RU.UTF-8 "Тренажёр интервалов" F10 Right Down Return
in_sprache ko_KR.UTF-8 "음정 훈련" F10 Right Down Return
in_sprache de_DE.UTF-8 "Device festlegen:" F10 Right Right Down Return =Message space
pruefe "\"Abbrechen\" im Zahlendialog" grep -q '^  Button Ab&\?brechen$' "$laufwerk/fenster.txt"
grep Button "$laufwerk/fenster.txt"

# The uninstaller hands over to a copy of itself and returns at once.
pruefe "Deinstallation gestartet" "$wine" "$ziel/uninstall.exe" /S
i=0
while [ -e "$ziel" ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i + 1)); done
pruefe "Programmordner entfernt" test ! -e "$ziel"
pruefe "Startmenü-Eintrag entfernt" test ! -e "$menue"
pruefe "aus den installierten Programmen entfernt" ausgetragen
exit "$fehlschlag"
