// SPDX-License-Identifier: GPL-3.0-or-later
// Plays the trainers' phrases in real time on the recording platform and
// prints, for every message, how far it came from its nominal time, and how
// far every wait came from its nominal length.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "midi/midi_plattform.h"
#include "midi/midispieler.h"
#include "tests/plattform/aufnahme_plattform.h"

namespace {

// Replays five fixed phrases in real time on a recording platform and reports how closely the
// timing was kept. For each phrase, main installs a fresh recording as the platform, lets a player
// perform the phrase, and removes it again before evaluating. auswerten then walks the recorded
// events in order. It keeps a running nominal clock that only waits advance, and it compares every
// sent message with that clock. It compares every wait with the gap to the event after it. The
// largest deviations of all phrases are printed at the end.
struct abweichungen {
    double nachricht_ms = 0;  // largest |actual - nominal| of a message
    double warten_ms = 0;     // largest |actual - nominal| of a wait
};

abweichungen auswerten(const std::string& name, const kompas::aufnahme_plattform& a) {
    abweichungen grösste;
    const auto& e = a.ereignisse();
    if (e.empty()) {
        return grösste;
    }
    // Time zero is the first recorded event, whatever kind it is, so all actual times are relative
    // to it.
    const int64_t null = e.front().zeit_us;
    // Only waits advance the nominal clock, so a message's nominal time is the sum of all waits
    // recorded before it.
    int64_t nominal_us = 0;
    std::printf("\n%s\n  %-10s %12s %12s %10s\n", name.c_str(), "message", "nominal ms",
                "actual ms", "off ms");
    for (size_t i = 0; i < e.size(); ++i) {
        const int64_t ist = e[i].zeit_us - null;
        if (e[i].was == kompas::ereignis::art::senden) {
            const double ab = (ist - nominal_us) / 1000.0;
            grösste.nachricht_ms = std::max(grösste.nachricht_ms, std::abs(ab));
            // A message with any bit set above bit 15 prints as "on", otherwise as "off"; bits 8
            // to 15 are printed as the key.
            const bool start = (e[i].nachricht >> 16) != 0;
            std::printf("  %-4s %-5u %12.3f %12.3f %+10.3f\n", start ? "on" : "off",
                        (e[i].nachricht >> 8) & 0xFF, nominal_us / 1000.0, ist / 1000.0, ab);
        }
        if (e[i].was == kompas::ereignis::art::warten) {
            nominal_us += e[i].millisekunden * 1000;
            // The last event has no successor, so a final wait adds to the nominal clock but its
            // length cannot be measured.
            if (i + 1 < e.size()) {
                // The measured length is the gap to the next event. For example, a 1000 ms wait
                // followed by an event 1000.4 ms later deviates by 0.4 ms.
                const double dauer = (e[i + 1].zeit_us - e[i].zeit_us) / 1000.0;
                grösste.warten_ms =
                    std::max(grösste.warten_ms, std::abs(dauer - e[i].millisekunden));
            }
        }
    }
    return grösste;
}

}  // namespace

int main() {
    struct phrase {
        std::string name;
        void (*spielen)(midispieler&);
    };
    const phrase phrasen[] = {
        {"interval ascending (50, 57)",
         [](midispieler& s) {
             s.spiele_aufsteigend({{50, 100}, {57, 100}});
         }},
        {"interval descending (62, 74)",
         [](midispieler& s) {
             s.spiele_absteigend({{62, 100}, {74, 100}});
         }},
        {"interval together (55, 59)",
         [](midispieler& s) {
             s.spiele_gleichzeitig({{55, 100}, {59, 100}});
         }},
        {"seventh chord ascending (Dominantsept on 50, third inversion)",
         [](midispieler& s) { s.spiele_akkord(50, 100, 4, 3, 0); }},
        {"triad descending (Moll on 57)",
         [](midispieler& s) { s.spiele_akkord(57, 100, 1, 0, 1); }},
    };
    abweichungen gesamt;
    for (const phrase& p : phrasen) {
        // A fresh recording for each phrase keeps each phrase's events, and its time zero,
        // separate from the others.
        kompas::aufnahme_plattform aufnahme(kompas::aufnahme_plattform::uhrzeit::echt);
        aufnahme.ports_setzen({});
        kompas::plattform_setzen(&aufnahme);
        midispieler spieler;
        p.spielen(spieler);
        // The platform is unset while the recording still exists, so no pointer to it stays
        // installed after it goes out of scope.
        kompas::plattform_setzen(nullptr);
        const abweichungen a = auswerten(p.name, aufnahme);
        gesamt.nachricht_ms = std::max(gesamt.nachricht_ms, a.nachricht_ms);
        gesamt.warten_ms = std::max(gesamt.warten_ms, a.warten_ms);
    }
    std::printf("\nlargest deviation of a message from its nominal time: %.3f ms\n",
                gesamt.nachricht_ms);
    std::printf(
        "largest deviation of a wait from its nominal length: %.3f ms (target: within 1 ms)\n",
        gesamt.warten_ms);
    // The same largest wait deviation, printed once more as a pipe-separated table row.
    std::printf(
        "| each wait of a phrase vs. its nominal length | %.3f ms (largest) | within 1 ms |\n",
        gesamt.warten_ms);
    return 0;
}
