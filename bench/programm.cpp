// SPDX-License-Identifier: GPL-3.0-or-later
// The real program as a user starts it: time from starting the process to
// its main window on the screen, and its resident memory once the built-in
// piano has played a phrase. Needs an X display; runs a private sound server.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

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

    // One interval through the menus, then the program's resident memory.
    long vorher = -1, nachher = -1;
    {
        bedienung b("bench-programm", false);  // as on a desktop
        if (b.bereit() && b.erscheint("Klangkompass")) {
            vorher = rss_kib(b.pid());
            if (b.prime_spielen()) {
                b.pause(3.5);
                nachher = rss_kib(b.pid());
            }
        }
    }
    std::printf("resident memory: %.1f MB at start, %.1f MB with the synthesizer loaded\n",
                vorher / 1024.0, nachher / 1024.0);
    std::printf("| start to main window shown | %.0f ms (median) | 100 ms or less |\n",
                starts[starts.size() / 2]);
    std::printf("| resident memory with the synthesizer loaded | %.1f MB | 60 MB or less |\n",
                nachher / 1024.0);
    return 0;
}
