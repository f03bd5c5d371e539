#!/bin/sh
# Builds the Debian package from a copy of the source tree (so the package
# build never sees the developer's own build directories) and checks it
# with lintian. Usage: deb_bauen.sh <output directory>
set -eu
quelle="$(cd "$(dirname "$0")/.." && pwd)"
ziel="$(mkdir -p "$1" && cd "$1" && pwd)"
version="$(dpkg-parsechangelog -l "$quelle/debian/changelog" -S Version)"
arbeit="$quelle/build-deb"
baum="$arbeit/klangkompass-${version%-*}"

rm -rf "$arbeit"
mkdir -p "$baum"
tar -C "$quelle" --exclude='./build*' --exclude=./dist --exclude=./.git \
    --exclude=./tests/output -cf - . | tar -C "$baum" -xf -

(cd "$baum" && dpkg-buildpackage -b -us -uc --jobs=auto)

deb="$(ls "$arbeit"/klangkompass_"$version"_*.deb)"
cp "$deb" "$ziel"/
echo "lintian:"
lintian --fail-on error,warning --info "$ziel/$(basename "$deb")"
echo "Paket: $ziel/$(basename "$deb")"
