// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "midi/midi_plattform.h"
#include "midi/midigeraet.h"
#include "midi/midispieler.h"
#include "tests/mitschnitt.h"

// The real platform on a machine with no MIDI sequencer, no sound card and
// no sound server (the test runs with an empty ALSA configuration and a sound
// server address that leads nowhere): every opening fails with the player's
// one line on standard output, the port list is empty, and nothing reaches
// standard error.

namespace {

TEST(ohne_geraete, no_ports_and_every_opening_fails_quietly) {
    mitschnitt aus(1), fehler(2);
    const auto ports = kompas::plattform().ausgabeports();
    midispieler spieler;
    for (int geraet : {-1, 0, 3, -2}) {
        midigeraet = geraet;
        spieler.spiele_aufsteigend({{60, 100}, {64, 100}});
    }
    midigeraet = -1;
    spieler.spiele_einzeln({{60, 100}, {64, 100}});
    midigeraet = -1;
    const std::string ausgabe = aus.beenden();
    const std::string fehlertext = fehler.beenden();

    EXPECT_TRUE(ports.empty());
    std::string erwartet;
    for (int i = 0; i < 6; ++i) {
        erwartet += "Error opening the default MIDI Out device!\r\n";
    }
    EXPECT_EQ(ausgabe, erwartet);
    EXPECT_EQ(fehlertext, "");
}

}  // namespace
