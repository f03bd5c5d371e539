#!/bin/sh
# The installer under Wine: a silent installation puts the program, its
# English catalog (the installed program speaks English on an English
# system), the uninstaller, a Start-menu entry and the entry in the list of
# installed programs in place; the uninstaller removes all of them again.
# Usage: installer_test.sh <wine> <setup.exe> <fenster.exe>
set -u
wine="$1" installer="$2" fenster="$3"
laufwerk="${WINEPREFIX:-$HOME/.wine}/drive_c"
ziel="$laufwerk/Program Files/Klangkompass"
menue="$laufwerk/ProgramData/Microsoft/Windows/Start Menu/Programs/Klangkompass.lnk"
schluessel='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Klangkompass'
dateien="klangkompass.exe en/LC_MESSAGES/kompas.mo uninstall.exe"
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

# The installed program in English, from the catalog beside it: its
# interval trainer, opened from the keyboard, is the "Interval Trainer".
LC_ALL= LANG=en_US.UTF-8 "$wine" "$ziel/klangkompass.exe" >/dev/null 2>&1 &
pid=$!
if "$wine" "$fenster" warten Klangkompass 60; then
  "$wine" "$fenster" vorn Klangkompass
  for t in F10 Right Down Return; do xdotool key "$t"; sleep 0.15; done
  pruefe "englisch aus dem installierten Katalog" "$wine" "$fenster" warten "Interval Trainer" 10
  xdotool key Escape
  i=0
  while "$wine" "$fenster" warten "Interval Trainer" 0 && [ $i -lt 100 ]; do
    sleep 0.1; i=$((i + 1))
  done
  "$wine" "$fenster" schliessen Klangkompass
else
  pruefe "das installierte Programm zeigt sein Fenster" false
fi
i=0
while kill -0 "$pid" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
kill "$pid" 2>/dev/null && pruefe "das installierte Programm endet mit seinem Fenster" false
wait "$pid"

# The uninstaller hands over to a copy of itself and returns at once.
pruefe "Deinstallation gestartet" "$wine" "$ziel/uninstall.exe" /S
i=0
while [ -e "$ziel" ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i + 1)); done
pruefe "Programmordner entfernt" test ! -e "$ziel"
pruefe "Startmenü-Eintrag entfernt" test ! -e "$menue"
pruefe "aus den installierten Programmen entfernt" ausgetragen
exit "$fehlschlag"
