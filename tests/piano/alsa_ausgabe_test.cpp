// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "midi/midigeraet.h"
#include "midi/midispieler.h"
#include "tests/audio/klanganalyse.h"
#include "tests/mitschnitt.h"

// A desktop without a sound server: the built-in piano plays through ALSA's
// default device. Here that device writes what it gets to a file (the test
// runs with an ALSA configuration of its own and no sound server), and the
// file is listened to.

namespace {

klanganalyse::signal stereo_lesen(const std::string& pfad) {
    std::ifstream ein(pfad, std::ios::binary);
    const std::string roh((std::istreambuf_iterator<char>(ein)), {});
    std::vector<float> proben(roh.size() / sizeof(float));
    std::copy(roh.data(), roh.data() + proben.size() * sizeof(float),
              reinterpret_cast<char*>(proben.data()));
    klanganalyse::signal s;
    for (size_t i = 0; i + 1 < proben.size(); i += 2) {
        s.proben.push_back((proben[i] + proben[i + 1]) / 2);
    }
    return s;
}

TEST(alsa_ausgabe, without_a_sound_server_the_piano_plays_through_alsa) {
    mitschnitt ausgabe(1);
    midigeraet = -1;
    midispieler spieler;
    spieler.setze_zeiteinheit(5);
    // A rest first: the device opens with it, so the file starts with
    // silence and the first note's entry can be heard as one.
    spieler.spiele_ton({-1, 20});
    spieler.spiele_aufsteigend({{57, 100}, {64, 100}});
    EXPECT_EQ(ausgabe.beenden(), "");

    const klanganalyse::signal klang = stereo_lesen(ALSA_DATEI);
    const std::vector<double> einsaetze = klanganalyse::noteneinsaetze(klang);
    ASSERT_EQ(einsaetze.size(), 2u);
    EXPECT_NEAR(einsaetze[1] - einsaetze[0], 0.5, 0.04);
    EXPECT_NEAR(klanganalyse::spektraler_grundton(klang, einsaetze[0] + 0.05, 0.4), 220.0, 2.2);
    EXPECT_EQ(klanganalyse::neue_taste(klang, einsaetze[1], 0.4), 64);
    EXPECT_TRUE(klanganalyse::luecken(klang).empty());
}

}  // namespace
