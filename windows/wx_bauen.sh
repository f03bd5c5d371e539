#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds wxWidgets 3.2's Windows port (static, only what Klangkompass uses)
# with MinGW-w64 from Debian's own source package, and caches it outside the
# clone, keyed by the toolkit's version, the configure flags and the
# compiler. Prints the toolkit's install prefix as the last line.
# Fetches the source through a private apt configuration with a source
# entry for the archive the system's apt already uses; the system's apt
# set-up stays as it is.
set -eu
hier="$(cd "$(dirname "$0")" && pwd)"
ziel=x86_64-w64-mingw32
cache="${XDG_CACHE_HOME:-$HOME/.cache}/klangkompass"
flags="--host=$ziel --build=$(dpkg-architecture -qDEB_BUILD_GNU_TYPE) --with-msw --disable-shared
 --disable-debug --disable-precomp-headers --enable-accessibility
 --with-zlib=sys --with-regex=builtin --without-libpng --without-libjpeg
 --without-libtiff --without-expat --without-liblzma --without-opengl
 --disable-xrc --disable-html --disable-htmlhelp --disable-aui
 --disable-stc --disable-richtext --disable-propgrid --disable-ribbon
 --disable-webview --disable-mediactrl --disable-webrequest --disable-svg
 --disable-secretstore --disable-gif --disable-pcx --disable-iff --disable-pnm --disable-tga"
# Fixed in the key too, since the library is built with them.
compiler="$($ziel-g++-posix --version | head -n 1)"

. /etc/os-release
apt_privat="$cache/apt"
mkdir -p "$apt_privat/lists/partial" "$apt_privat/quelle"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg]" \
  "$("$hier/../paket/archiv.sh")" "$VERSION_CODENAME" main >"$apt_privat/sources.list"
apt_opt="-o Dir::Etc::SourceList=$apt_privat/sources.list
 -o Dir::Etc::SourceParts=/dev/null -o Dir::State::Lists=$apt_privat/lists
 -o Dir::Cache=$apt_privat -o Debug::NoLocking=true
 -o APT::Sandbox::User=root"
# The version Debian has now decides whether the cache still fits.
apt-get -q $apt_opt update >&2
version="$(apt-cache $apt_opt showsrc wxwidgets3.2 | sed -n 's/^Version: //p' | sort -V | tail -n 1)"
[ -n "$version" ] || { echo "wx_bauen.sh: no source of wxwidgets3.2" >&2; exit 1; }
schluessel="$(printf '%s\n%s\n%s\n' "$version" "$flags" "$compiler" | sha256sum | cut -c1-12)"
prefix="$cache/wx-msw-$version-$schluessel"
if [ -f "$prefix/fertig" ]; then
  echo "wxWidgets $version für Windows aus dem Cache: $prefix" >&2
  echo "$prefix"
  exit 0
fi

echo "wxWidgets $version für Windows wird gebaut (einmal je Rechner)" >&2
arbeit="$cache/wx-bau"
rm -rf "$arbeit" "$prefix"
mkdir -p "$arbeit"
(cd "$arbeit" && apt-get -q $apt_opt source "wxwidgets3.2=$version") >&2
quelle="$(find "$arbeit" -mindepth 1 -maxdepth 1 -type d -name 'wxwidgets3.2-*')"
mkdir -p "$quelle/msw"
cd "$quelle/msw"
# The POSIX thread model of MinGW-w64, as the program is built with.
CC=$ziel-gcc-posix CXX=$ziel-g++-posix ../configure --prefix="$prefix" $flags >&2
make -j "$(nproc)" >&2
make install >&2
touch "$prefix/fertig"
rm -rf "$arbeit"
echo "$prefix"
