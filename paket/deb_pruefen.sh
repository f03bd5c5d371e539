#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# In a fresh Debian minbase system of the release the package was built on:
# first the package's autopkgtests (debian/tests of its source package, with
# autopkgtest's chroot back-end), which install it with its dependencies
# from the archive and drive the installed program; then checks where its
# files are, starts it under Xvfb and sees its main window, purges it and
# checks that none of its files remain.
# Needs root (debootstrap, chroot). Usage: deb_pruefen.sh <dist directory>
set -eu
hier="$(cd "$(dirname "$0")" && pwd)"
deb="$(ls "$1"/klangkompass_*.deb | tail -n 1)"
dsc="$(ls "$1"/klangkompass_*.dsc | tail -n 1)"
. /etc/os-release
suite="${SUITE:-$VERSION_CODENAME}"
archiv="$("$hier/archiv.sh")"
wurzel="$(mktemp -d /var/tmp/klangkompass-paket.XXXXXX)"
chmod 755 "$wurzel"

aufraeumen() {
  for m in dev/pts dev proc sys; do
    mountpoint -q "$wurzel/$m" && umount -l "$wurzel/$m"
  done
  rm -rf --one-file-system "$wurzel" "$wurzel.quelle" "$wurzel.autopkgtest"
}
trap aufraeumen EXIT
fehler() { echo "FEHLER: $*" >&2; exit 1; }

echo "== Debian $suite (minbase) aus $archiv"
debootstrap --variant=minbase "$suite" "$wurzel" "$archiv" >"$wurzel.log" 2>&1 ||
  { tail -20 "$wurzel.log"; rm -f "$wurzel.log"; fehler "debootstrap"; }
rm -f "$wurzel.log"
mount -t proc proc "$wurzel/proc"
mount -t sysfs sys "$wurzel/sys"
mount --bind /dev "$wurzel/dev"
mount --bind /dev/pts "$wurzel/dev/pts"
cp /etc/resolv.conf "$wurzel/etc/resolv.conf"
cp "$deb" "$wurzel/tmp/"
im() { chroot "$wurzel" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
         HOME=/root DEBIAN_FRONTEND=noninteractive sh -euc "$1"; }

echo "== autopkgtest $(basename "$dsc") $(basename "$deb")"
im "apt-get -q update >/dev/null"
dpkg-source -q -x --no-copy "$dsc" "$wurzel.quelle" >/dev/null
autopkgtest --summary-file="$wurzel.summary" --output-dir="$wurzel.autopkgtest" \
  "$wurzel.quelle/" "$deb" -- chroot "$wurzel" >"$wurzel.log" 2>&1 || {
  tail -n 60 "$wurzel.log"; cat "$wurzel.summary" 2>/dev/null
  rm -f "$wurzel.log" "$wurzel.summary"; fehler "autopkgtest"
}
sed 's/^/   /' "$wurzel.summary"
rm -f "$wurzel.log" "$wurzel.summary"

echo "== apt-get install ./$(basename "$deb")"
im "apt-get -q update >/dev/null && apt-get -q install -y ./tmp/$(basename "$deb") \
    xvfb xauth x11-utils >/tmp/apt.log 2>&1 || { tail -30 /tmp/apt.log; exit 1; }"

echo "== Dateien"
# Every catalog of po/ must be in the package.
kataloge=""
for po in "$hier"/../po/*.po; do
  kataloge="$kataloge /usr/share/locale/$(basename "$po" .po)/LC_MESSAGES/kompas.mo"
done
# shellcheck disable=SC2086 # the list of catalogs
for f in /usr/bin/klangkompass $kataloge \
         /usr/share/applications/de.klangkompass.Klangkompass.desktop \
         /usr/share/icons/hicolor/scalable/apps/klangkompass.svg \
         /usr/share/metainfo/de.klangkompass.Klangkompass.metainfo.xml \
         /usr/share/man/man1/klangkompass.1.gz \
         /usr/share/man/de/man1/klangkompass.1.gz \
         /usr/share/sounds/sf2/FluidR3_GM.sf2; do
  [ -s "$wurzel$f" ] || fehler "$f fehlt"
  echo "   $f"
done
im "dpkg-query -L klangkompass" | while read -r f; do
  [ -f "$wurzel$f" ] && echo "$f"
done >"$wurzel/tmp/dateien"
[ -s "$wurzel/tmp/dateien" ] || fehler "dpkg kennt keine Dateien des Pakets"

echo "== Start unter Xvfb"
im 'cat >/tmp/start.sh <<"EOS"
klangkompass >/tmp/ausgabe 2>&1 &
pid=$!
i=0
while [ $i -lt 100 ]; do
  if xwininfo -root -tree | grep -q "\"Klangkompass\""; then
    echo "   Hauptfenster \"Klangkompass\" nach $((i / 10)).$((i % 10)) s"
    kill $pid; wait $pid 2>/dev/null || true; exit 0
  fi
  kill -0 $pid 2>/dev/null || { cat /tmp/ausgabe; echo "beendet ohne Fenster"; exit 1; }
  sleep 0.1; i=$((i + 1))
done
kill $pid; cat /tmp/ausgabe; echo "kein Fenster nach 10 s"; exit 1
EOS
xvfb-run -a sh /tmp/start.sh' || fehler "Programm zeigt sein Hauptfenster nicht"

echo "== apt-get purge klangkompass"
im "apt-get -q purge -y klangkompass >/tmp/apt.log 2>&1 || { cat /tmp/apt.log; exit 1; }"
uebrig=0
while read -r f; do
  [ -e "$wurzel$f" ] && { echo "   noch da: $f"; uebrig=1; }
done <"$wurzel/tmp/dateien"
[ "$uebrig" -eq 0 ] || fehler "Dateien nach dem Entfernen übrig"
echo "   $(wc -l <"$wurzel/tmp/dateien") Dateien installiert, alle entfernt"
echo "== Paket in Debian $suite: in Ordnung"
