# SPDX-License-Identifier: GPL-3.0-or-later
# Klangkompass: `make run` builds and starts the program, `make test` builds
# and runs every test headless. Both install the Debian packages they need
# first when any is missing.

BUILD      ?= build
ASAN_BUILD ?= build-asan
WINDOWS_BUILD ?= build-windows
PREFIX     ?= /usr/local
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)

RUN_PACKAGES  = cmake make g++ pkg-config gettext libwxgtk3.2-dev libgtk-3-dev wx3.2-i18n librsvg2-common \
                librtmidi-dev libasound2-dev libfluidsynth-dev libpulse-dev libpipewire-0.3-dev libdbus-1-dev \
                fluid-soundfont-gm
TEST_PACKAGES = $(RUN_PACKAGES) libgtest-dev xvfb xauth xdotool \
                x11-utils pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber dbus \
                libx11-dev desktop-file-utils appstream man-db locales

SUDO = $(shell [ "$$(id -u)" -eq 0 ] || echo sudo)
XVFB = xvfb-run -a -s "-screen 0 1280x1024x24 -noreset"

.PHONY: run test bench screenshots build build-asan install deb test-deb windows test-windows \
        screenshots-windows deps-run deps-test deps-windows clean

run: deps-run
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(BUILD) -j $(JOBS) --target klangkompass kataloge
	./$(BUILD)/bin/klangkompass

test: deps-test build build-asan
	cd $(BUILD) && NO_AT_BRIDGE=1 $(XVFB) ctest --output-on-failure -j $(JOBS)
	cd $(ASAN_BUILD) && NO_AT_BRIDGE=1 $(XVFB) ctest --output-on-failure -j $(JOBS) -LE e2e

# Every performance figure with its target, as one table.
bench: deps-test build
	NO_AT_BRIDGE=1 $(XVFB) ./bench/bericht.sh $(BUILD)/bench

# The README's pictures, taken under Xvfb; the Japanese (and Chinese) and
# Hebrew dialogs need fonts with their characters, which a desktop in those
# languages has, and the Hebrew one its locale, compiled from `locales`.
SCREENSHOT_PACKAGES = imagemagick fonts-ipafont-gothic fonts-wqy-microhei fonts-dejavu-core locales
screenshots: deps-test
	$(call install_missing,$(SCREENSHOT_PACKAGES))
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(BUILD) -j $(JOBS) --target klangkompass kataloge
	$(XVFB) ./docs/screenshots.sh $(BUILD)/bin/klangkompass docs

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(BUILD) -j $(JOBS)

build-asan:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKOMPAS_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian source package from the commit (git archive), and the binary
# package built from it with its tests, checked by lintian and blhc:
# dist/klangkompass_<version>.dsc, its tarballs and the .deb.
DEB_PACKAGES = build-essential debhelper dpkg-dev git xz-utils lintian blhc
deb:
	$(call install_missing,$(DEB_PACKAGES))
	@dpkg-checkbuilddeps 2>/dev/null || { $(SUDO) apt-get update && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get build-dep -y --no-install-recommends ./; }
	./paket/deb_bauen.sh dist

# Runs its autopkgtests in a fresh Debian system, installs it, starts it, purges it.
test-deb: deb
	$(call install_missing,debootstrap autopkgtest xvfb xauth)
	$(SUDO) ./paket/deb_pruefen.sh dist

# Windows: cross-built with MinGW-w64 against the toolkit's Windows port,
# which is built from Debian's source once per machine and cached; the tests
# run under Wine on Xvfb, in a Wine prefix of their own.
WINDOWS_PACKAGES = cmake make gettext dpkg-dev g++-mingw-w64-x86-64-posix libz-mingw-w64-dev \
                   googletest librsvg2-bin icoutils nsis wine wine64 xvfb xauth xdotool wx3.2-i18n
WINE_ENV = WINEPREFIX=$(CURDIR)/$(WINDOWS_BUILD)/wine WINEDEBUG=-all \
           WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64

windows: deps-windows
	./windows/bauen.sh $(WINDOWS_BUILD) klangkompass installer
	mkdir -p dist
	cp $(WINDOWS_BUILD)/bin/klangkompass.exe $(WINDOWS_BUILD)/klangkompass-*-setup.exe dist/

test-windows: deps-windows
	./windows/bauen.sh $(WINDOWS_BUILD)
	$(WINE_ENV) $(XVFB) sh -c 'wineboot -i && cd $(WINDOWS_BUILD) && \
	  ctest --output-on-failure; status=$$?; wineserver -w; exit $$status'

# The README's pictures of the Windows program, under Wine.
screenshots-windows: windows
	$(call install_missing,imagemagick)
	$(WINE_ENV) $(XVFB) sh -c 'wineboot -i && ./docs/screenshots.sh dist/klangkompass.exe docs windows-; \
	  status=$$?; wineserver -w; exit $$status'

deps-windows:
	$(call install_missing,$(WINDOWS_PACKAGES))

# Installs only what is missing, through sudo when not root.
define install_missing
	@missing=""; for p in $(1); do \
	  dpkg-query -W -f='$${db:Status-Abbrev}' $$p 2>/dev/null | grep -q '^ii' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; \
	fi
endef

deps-run:
	$(call install_missing,$(RUN_PACKAGES))

deps-test:
	$(call install_missing,$(TEST_PACKAGES))

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(WINDOWS_BUILD) build-deb dist
