// SPDX-License-Identifier: GPL-3.0-or-later
// The real program as a user starts it: time from starting the process to
// its main window on the screen, and its resident memory once the built-in
// piano has played a phrase, and ten, on PulseAudio and on PipeWire. Needs
// an X display; runs a private sound server.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "bench/servername.h"
#include "tests/e2e/bedienung.h"

namespace {

using uhr = std::chrono::steady_clock;

// Starts the program and waits for the map of its window "Klangkompass".
double start_bis_fenster(Display* x) {
    XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask);
    XSync(x, True);
    const auto vorher = uhr::now();
    prozess programm({KLANGKOMPASS}, {{"PULSE_SERVER", "unix:/nonexistent"}});
    double ms = -1;
    while (ms < 0 && uhr::now() - vorher < std::chrono::seconds(20)) {
        while (XPending(x)) {
            XEvent e;
            XNextEvent(x, &e);
            if (e.type != MapNotify) {
                continue;
            }
            char* name = nullptr;
            if (XFetchName(x, e.xmap.window, &name) && name) {
                if (std::string(name) == "Klangkompass") {
                    ms = std::chrono::duration<double, std::milli>(uhr::now() - vorher).count();
                }
                XFree(name);
            }
        }
        warte_bis(0.001, [] { return false; });
    }
    XSelectInput(x, DefaultRootWindow(x), NoEventMask);
    programm.beenden(SIGTERM);
    return ms;
}

long rss_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string zeile; std::getline(status, zeile);) {
        if (zeile.rfind("VmRSS:", 0) == 0) {
            return std::stol(zeile.substr(6));
        }
    }
    return -1;
}

}  // namespace

int main() {
    Display* x = XOpenDisplay(nullptr);
    if (!x) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    std::vector<double> starts;
    for (int i = 0; i < 7; ++i) {
        starts.push_back(start_bis_fenster(x));
    }
    XCloseDisplay(x);
    std::sort(starts.begin(), starts.end());
    std::printf("start -> main window shown: median %.0f ms, range %.0f to %.0f ms (%zu starts)\n",
                starts[starts.size() / 2], starts.front(), starts.back(), starts.size());

    std::printf("| start to main window shown | %.0f ms (median) | 100 ms or less |\n",
                starts[starts.size() / 2]);

    // On each sound server: one interval through the menus, then the
    // program's resident memory; nine more from "Nächstes Intervall!", which
    // keeps the focus.
    for (const char* server : {"pulseaudio", "pipewire"}) {
        setenv("TONSERVER", server, 1);
        const char* anzeige = server_aus_namen(server).anzeige;
        long vorher = -1, nachher = -1, zehn = -1;
        {
            bedienung b(std::string("bench-programm-") + server, false);  // as on a desktop
            if (b.bereit() && b.erscheint("Klangkompass")) {
                vorher = rss_kib(b.pid());
                if (b.prime_spielen()) {
                    b.pause(3.5);
                    nachher = rss_kib(b.pid());
                    for (int i = 1; i < 10; ++i) {
                        b.tasten({"space"});
                        b.pause(3.5);
                    }
                    zehn = rss_kib(b.pid());
                }
            }
        }
        std::printf(
            "%s: resident memory %.1f MB at start, %.1f MB with the synthesizer loaded after a "
            "phrase, %.1f MB after ten\n",
            anzeige, vorher / 1024.0, nachher / 1024.0, zehn / 1024.0);
        std::printf(
            "| resident memory with the synthesizer loaded (%s) | %.1f MB, %.1f MB after ten "
            "phrases | 60 MB or less |\n",
            anzeige, nachher / 1024.0, zehn / 1024.0);
    }
    return 0;
}
