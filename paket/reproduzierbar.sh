#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package of one commit twice, from two fresh clones at
# different paths, with different time zones, umasks and locales, and
# checks that both .deb files have the same bytes. Prints both checksums.
# Usage: reproduzierbar.sh [commit]  (needs what `make deb` installs)
set -eu
quelle="$(cd "$(dirname "$0")/.." && pwd)"
commit="$(git -C "$quelle" rev-parse --verify "${1:-HEAD}^{commit}")"
arbeit="$(mktemp -d /var/tmp/klangkompass-reproduzierbar.XXXXXX)"
trap 'rm -rf "$arbeit"' EXIT

# A German locale of its own, so that the second build runs in a locale
# other than C whatever this system has generated.
mkdir -p "$arbeit/locale"
localedef -i de_DE -f UTF-8 "$arbeit/locale/de_DE.UTF-8"

baue() { # <clone path> <time zone> <umask> <locale>
  git clone -q --no-checkout "$quelle" "$1"
  git -C "$1" checkout -q --detach "$commit"
  (umask "$3" && cd "$1" &&
     env TZ="$2" LOCPATH="$arbeit/locale" LC_ALL="$4" LANG="$4" \
       ./paket/deb_bauen.sh dist "$commit" >"$1.log" 2>&1) ||
    { tail -n 40 "$1.log"; echo "reproduzierbar.sh: build in $1 failed" >&2; exit 1; }
}
baue "$arbeit/a/klangkompass" UTC 0022 C.UTF-8
baue "$arbeit/zweiter-ort/anderer-name" Pacific/Kiritimati 0002 de_DE.UTF-8

a="$(ls "$arbeit"/a/klangkompass/dist/klangkompass_*.deb)"
b="$(ls "$arbeit"/zweiter-ort/anderer-name/dist/klangkompass_*.deb)"
sha256sum "$a" "$b"
if cmp -s "$a" "$b"; then
  echo "reproducible: both builds gave the same $(wc -c <"$a") bytes"
else
  echo "NOT reproducible: the two .deb files differ" >&2
  command -v diffoscope >/dev/null && diffoscope "$a" "$b" | head -n 60 >&2
  exit 1
fi
