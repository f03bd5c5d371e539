#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian source package from a clean export of the commit (never
# from the working tree): the upstream tarball and the packaging, as
# `git archive` gives them; then unpacks that source package afresh and
# builds the binary package from it, the unit and dialog tests included.
# Leaves the .dsc, its tarballs, the .deb, the .buildinfo and the build log
# in the output directory; checks the source and binary package with
# lintian and the build log with blhc. Usage: deb_bauen.sh <output directory> [commit]
set -eu
quelle="$(cd "$(dirname "$0")/.." && pwd)"
ziel="$(mkdir -p "$1" && cd "$1" && pwd)"
commit="$(git -C "$quelle" rev-parse --verify "${2:-HEAD}^{commit}")"
arbeit="$quelle/build-deb"

# The package's version from the commit's changelog; the program's own
# version, the upstream one, lives in CMakeLists.txt, and both must agree.
version="$(git -C "$quelle" show "$commit:debian/changelog" | dpkg-parsechangelog -l - -S Version)"
upstream="${version%-*}"
programm="$(git -C "$quelle" show "$commit:CMakeLists.txt" |
  sed -n 's/^project(klangkompass VERSION \([^ )]*\).*/\1/p')"
[ "$upstream" = "$programm" ] || {
  echo "deb_bauen.sh: debian/changelog says $version, CMakeLists.txt $programm" >&2
  exit 1
}
name="klangkompass_$upstream"
# Every source file carries its licence notice, as debian/copyright says.
"$quelle/paket/lizenzvermerke.sh" --pruefen "$commit"

rm -rf "$arbeit"
mkdir -p "$arbeit/bau"
# The upstream tarball: everything but debian/, as of the commit.
git -C "$quelle" archive --format=tar --prefix="klangkompass-$upstream/" "$commit" \
    -- . ':(exclude)debian' | xz -6 -T1 >"$arbeit/$name.orig.tar.xz"
(cd "$arbeit" && tar -xf "$name.orig.tar.xz")
git -C "$quelle" archive --format=tar --prefix="klangkompass-$upstream/" "$commit" debian |
  tar -C "$arbeit" -xf -
(cd "$arbeit" && dpkg-source -b "klangkompass-$upstream")

# The binary package from the source package, as Debian would build it.
dsc="$arbeit/klangkompass_$version.dsc"
(cd "$arbeit/bau" && dpkg-source -x "$dsc" "klangkompass-$upstream")
arch="$(dpkg-architecture -q DEB_HOST_ARCH)"
protokoll="$arbeit/klangkompass_${version}_$arch.build"
echo "dpkg-buildpackage -b (Protokoll: $protokoll)"
(cd "$arbeit/bau/klangkompass-$upstream" && dpkg-buildpackage -b -us -uc --jobs=auto) \
  >"$protokoll" 2>&1 || { tail -n 60 "$protokoll"; exit 1; }

rm -f "$ziel"/klangkompass_*
cp "$dsc" "$arbeit/$name.orig.tar.xz" "$arbeit/klangkompass_$version.debian.tar.xz" \
   "$arbeit/bau/klangkompass_${version}_$arch.deb" \
   "$arbeit/bau/klangkompass_${version}_$arch.buildinfo" "$protokoll" "$ziel"/
# Every compiler and linker call with Debian's flags, hardening included
# (--debian: GCC makes position-independent executables by itself; the
# architecture given, as a log in another language names it in words blhc
# does not read).
echo "blhc:"
blhc --debian --all --arch "$arch" "$ziel/$(basename "$protokoll")"
echo "lintian:"
lintian --fail-on error,warning --pedantic --info \
  "$ziel/klangkompass_$version.dsc" "$ziel/klangkompass_${version}_$arch.deb"
echo "Quellpaket: $ziel/klangkompass_$version.dsc"
echo "Paket: $ziel/klangkompass_${version}_$arch.deb"
