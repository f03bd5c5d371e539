// SPDX-License-Identifier: GPL-3.0-or-later
// The real program left open: one interval played through its menus, then
// nothing pressed. From 35 s after the phrase, over 15 s: how often the
// program's threads and the sound server's processes woke, how much of a
// core each used, and whether the piano's stream is corked. Argument:
// "pulseaudio" or "pipewire". Needs an X display; runs a private sound server.

#include <dirent.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/bedienung.h"

namespace {

struct verbrauch {
    long long wecker = 0;       // context switches: each a wake-up
    long long laufzeit_ns = 0;  // CPU time
    int faeden = 0;
};

long long feld(const std::string& datei, const std::string& name) {
    std::ifstream ein(datei);
    for (std::string zeile; std::getline(ein, zeile);) {
        if (zeile.rfind(name, 0) == 0) {
            return std::stoll(zeile.substr(name.size()));
        }
    }
    return 0;
}

// Summed over every thread of the processes.
verbrauch messen(const std::vector<pid_t>& pids) {
    verbrauch v;
    for (const pid_t pid : pids) {
        const std::string ordner = "/proc/" + std::to_string(pid) + "/task";
        DIR* d = opendir(ordner.c_str());
        if (!d) {
            continue;
        }
        while (const dirent* e = readdir(d)) {
            if (e->d_name[0] == '.') {
                continue;
            }
            const std::string faden = ordner + "/" + e->d_name;
            v.wecker += feld(faden + "/status", "voluntary_ctxt_switches:") +
                        feld(faden + "/status", "nonvoluntary_ctxt_switches:");
            std::ifstream plan(faden + "/schedstat");
            long long ns = 0;
            plan >> ns;
            v.laufzeit_ns += ns;
            ++v.faeden;
        }
        closedir(d);
    }
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string name = argc > 1 ? argv[1] : "pulseaudio";
    setenv("TONSERVER", name.c_str(), 1);
    const char* servername = name == "pipewire" ? "PipeWire" : "PulseAudio";
    bedienung b("bench-ruhe", false);  // as on a desktop
    if (!b.bereit() || !b.erscheint("Klangkompass") || !b.prime_spielen()) {
        std::fprintf(stderr, "the program or the sound server did not start\n");
        return 1;
    }
    b.pause(3.5);
    b.tasten({"Escape"});
    b.server().aufnahme_beenden();
    const std::string spielend = b.server().verkorkt("Klangkompass");
    b.pause(35 - 3.5);
    const double dauer = 15;
    const verbrauch p0 = messen({b.pid()}), s0 = messen(b.server().prozesse());
    b.pause(dauer);
    const verbrauch p1 = messen({b.pid()}), s1 = messen(b.server().prozesse());
    const std::string ruhend = b.server().verkorkt("Klangkompass");

    const auto je_sekunde = [dauer](long long a, long long b) { return (b - a) / dauer; };
    const auto prozent = [dauer](long long a, long long b) { return (b - a) / dauer / 1e7; };
    std::printf(
        "%s: corked while playing: '%s'; at rest (35 s to 50 s after the phrase): corked: %s; "
        "the program (%d threads) woke %.1f times a second and used %.3f %% of a core; the "
        "server woke %.1f times a second and used %.3f %%\n",
        servername, spielend.c_str(), ruhend.c_str(), p1.faeden, je_sekunde(p0.wecker, p1.wecker),
        prozent(p0.laufzeit_ns, p1.laufzeit_ns), je_sekunde(s0.wecker, s1.wecker),
        prozent(s0.laufzeit_ns, s1.laufzeit_ns));
    std::printf(
        "| the program at rest, nothing played for 35 s (%s) | %.1f wake-ups/s, %.3f %% CPU, "
        "stream corked: %s | no wake-ups, under 0.2 %%, corked or closed |\n",
        servername, je_sekunde(p0.wecker, p1.wecker), prozent(p0.laufzeit_ns, p1.laufzeit_ns),
        ruhend.c_str());
    std::printf("| the sound server meanwhile (%s) | %.1f wake-ups/s, %.3f %% CPU | |\n",
                servername, je_sekunde(s0.wecker, s1.wecker),
                prozent(s0.laufzeit_ns, s1.laufzeit_ns));
    return 0;
}
