// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in piano on a busy machine: twenty seconds of phrases while two
// busy loops (nice 10) keep both cores loaded, recorded at a private sound
// server. Counts the gaps in the program's sound (where its stream ran dry,
// only the witness is left), and apart from them the times the server lost
// its whole mix, the witness included (see tests/e2e/zeuge.h).
// Argument: "pulseaudio", "pipewire" or "pipewire-vm" (see servername.h).

#include <signal.h>
#include <stdlib.h>

#include <cstdio>
#include <string>

#include "bench/servername.h"
#include "midi/midi_plattform.h"
#include "midi/midigeraet.h"
#include "midi/midispieler.h"
#include "tests/audio/klanganalyse.h"
#include "tests/e2e/tonserver.h"

int main(int argc, char** argv) {
    const std::string name = argc > 1 ? argv[1] : "pulseaudio";
    const servername welcher = server_aus_namen(name);
    const std::string ordner = std::string(BENCH_ARBEITSORDNER) + "/last-" + name;
    tonserver server(ordner, welcher.art, welcher.wie_in_einer_vm);
    if (!server.bereit()) {
        std::fprintf(stderr, "the private sound server did not start\n");
        return 1;
    }
    server.umgebung_setzen();
    const std::string datei = ordner + "/aufnahme.raw";
    if (!server.aufnahme_starten(datei)) {
        std::fprintf(stderr, "no recording\n");
        return 1;
    }
    kompas::plattform().vorbereiten();
    midigeraet = -1;
    midispieler spieler;
    spieler.spiele_ton({60, 10});

    std::vector<std::unique_ptr<prozess>> schleifen;
    for (int i = 0; i < 2; ++i) {
        schleifen.push_back(std::make_unique<prozess>(
            std::vector<std::string>{"nice", "-n", "10", "sh", "-c", "while :; do :; done"},
            std::map<std::string, std::string>{}));
    }
    // Ascending intervals and chords, half a second a note: 20 seconds.
    for (int i = 0; i < 8; ++i) {
        spieler.setze_zeiteinheit(5);
        spieler.spiele_aufsteigend({{55 + i, 100}, {62 + i, 100}});
        spieler.spiele_gleichzeitig({{55 + i, 100}, {59 + i, 100}, {62 + i, 100}});
    }
    for (auto& s : schleifen) {
        s->beenden(SIGKILL);
    }
    warte_bis(0.5, [] { return false; });
    server.aufnahme_beenden();

    const bezeugte_aufnahme aufnahme = bezeugt_lesen(datei);
    const int luecken = static_cast<int>(klanganalyse::luecken(aufnahme.klang).size());
    std::printf(
        "%s: %.1f s recorded, %d gaps in the program's sound; the server lost its mix %zu "
        "times\n",
        name.c_str(), aufnahme.klang.sekunden(), luecken, aufnahme.serverausfaelle.size());
    std::printf("| gaps in 20 s of phrases with two busy loops (%s) | %d (server: %zu) | 0 |\n",
                welcher.anzeige, luecken, aufnahme.serverausfaelle.size());
    return 0;
}
