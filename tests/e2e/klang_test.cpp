// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "midi/midigeraet.h"
#include "midi/midispieler.h"
#include "tests/audio/klanganalyse.h"
#include "tests/e2e/tonserver.h"
#include "tests/e2e/zeuge.h"
#include "tests/mitschnitt.h"

// The real platform plays device -1, the built-in piano, into a private sound
// server; what arrives there is recorded and listened to.

namespace {

// The listening the tests rely on: a change of the sound after which it is
// quieter (a click, a sample's loop as a note sounds on) is no note's entry,
// and hides none near it even where it changes the spectrum more.
TEST(klang, a_stronger_change_that_is_no_entry_hides_no_entry_near_it) {
    klanganalyse::signal s;
    uint32_t zufall = 1;
    for (int i = 0; i < 2 * s.rate; ++i) {
        const double t = static_cast<double>(i) / s.rate;
        double wert = 0;
        for (const auto& [einsatz, frequenz] : {std::pair{0.3, 220.0}, {0.8, 330.0}}) {
            for (int h = 1; h <= 3 && t >= einsatz; ++h) {
                wert += 0.1 / h * std::exp(einsatz - t) * std::min(1.0, (t - einsatz) / 0.003) *
                        std::sin(2 * 3.14159265358979 * h * frequenz * t);
            }
        }
        if (t >= 0.9 && t < 0.905) {
            zufall = zufall * 1664525 + 1013904223;
            wert += 0.3 * (static_cast<double>(zufall) / UINT32_MAX - 0.5);
        }
        s.proben.push_back(static_cast<float>(t >= 0.9 ? 0.4 * wert : wert));
    }
    const std::vector<double> einsaetze = klanganalyse::noteneinsaetze(s);
    ASSERT_EQ(einsaetze.size(), 2u) << testing::PrintToString(einsaetze);
    EXPECT_NEAR(einsaetze[0], 0.3, 0.03);
    EXPECT_NEAR(einsaetze[1], 0.8, 0.03);
    // Nor is the sound coming back after a dropout, once it is mended.
    std::fill(s.proben.begin() + s.index(0.5), s.proben.begin() + s.index(0.62), 0.0f);
    klanganalyse::luecken_flicken(s);
    EXPECT_EQ(klanganalyse::noteneinsaetze(s), einsaetze);
    // A note that entered within a dropout is heard where the sound comes back.
    std::fill(s.proben.begin() + s.index(0.77), s.proben.begin() + s.index(0.83), 0.0f);
    klanganalyse::luecken_flicken(s);
    const std::vector<double> nach_luecke = klanganalyse::noteneinsaetze(s);
    ASSERT_EQ(nach_luecke.size(), 2u) << testing::PrintToString(nach_luecke);
    EXPECT_NEAR(nach_luecke[1], 0.83, 0.003);
}

// A dropout is the machine's when the machine held one core long enough
// near it, in one stall or in a run of shorter ones; stalls spread over
// two cores, or far from it, do not explain it.
TEST(klang, a_dropout_is_the_machines_only_where_it_held_one_core_long_enough) {
    bezeugte_aufnahme a;
    a.stockungen[0] = {{1.00, 0.0035}, {1.05, 0.003}, {1.09, 0.0035}, {3.0, 0.012}};
    a.stockungen[1] = {{2.00, 0.005}};
    a.stockungen[0].emplace_back(2.03, 0.004);
    EXPECT_TRUE(a.luecken_erklaert({1.12})) << "10 ms on core 0 in three stalls";
    EXPECT_TRUE(a.luecken_erklaert({3.1})) << "one stall of 12 ms";
    EXPECT_FALSE(a.luecken_erklaert({2.05})) << "9 ms, but over two cores";
    EXPECT_FALSE(a.luecken_erklaert({1.5})) << "too far from the stalls";
}

TEST(klang, a_phrase_arrives_at_the_sound_server_with_its_pitches_and_timing) {
    const std::string ordner = e2e_ordner("klang");
    tonserver server(ordner);
    ASSERT_TRUE(server.bereit()) << "the private sound server did not start";
    server.umgebung_setzen();
    const std::string datei = ordner + "/aufnahme.raw";
    ASSERT_TRUE(server.aufnahme_starten(datei));

    midigeraet = -1;
    midispieler spieler;
    spieler.setze_zeiteinheit(5);  // half a second per note
    // Ascending A3, E4, C#5: each enters half a second after the one before,
    // all three end together a second after the last.
    spieler.spiele_aufsteigend({{57, 100}, {64, 100}, {73, 100}});
    warte_bis(0.6, [] { return false; });
    // Only -1 is the built-in piano: any other negative number names no
    // port, so the phrase fails with the error line and sounds nothing.
    mitschnitt ausgabe(1);
    for (int32_t geraet : {-2, -100, std::numeric_limits<int32_t>::min()}) {
        midigeraet = geraet;
        spieler.spiele_gleichzeitig({{69, 100}});
    }
    midigeraet = -1;
    const std::string zeilen = ausgabe.beenden();
    warte_bis(0.6, [] { return false; });
    server.aufnahme_beenden();
    EXPECT_EQ(zeilen,
              "Error opening the default MIDI Out device!\r\n"
              "Error opening the default MIDI Out device!\r\n"
              "Error opening the default MIDI Out device!\r\n");

    bezeugte_aufnahme aufnahme = bezeugt_lesen(datei);
    BEZEUGT(aufnahme);
    LUECKENLOS(aufnahme);
    // A note held back by the machine (a virtual machine's host can hold a
    // core for seconds) is told apart from one the program held back.
    SCOPED_TRACE(aufnahme.stockungsbericht({}));
    const klanganalyse::signal& klang = aufnahme.klang;
    const std::vector<double> einsaetze = klanganalyse::noteneinsaetze(klang);
    ASSERT_EQ(einsaetze.size(), 3u) << "expected three notes entering, and nothing after them";
    EXPECT_NEAR(einsaetze[1] - einsaetze[0], 0.5, 0.04);
    EXPECT_NEAR(einsaetze[2] - einsaetze[1], 0.5, 0.04);
    EXPECT_NEAR(klanganalyse::spektraler_grundton(klang, einsaetze[0] + 0.05, 0.4), 220.0, 2.2);
    EXPECT_EQ(klanganalyse::neue_taste(klang, einsaetze[1], 0.4), 64);
    EXPECT_EQ(klanganalyse::neue_taste(klang, einsaetze[2], 0.4), 73);

    // The chord sounds a second after the last entry, then all notes end.
    const double ende = einsaetze[0] + 2.0;
    const double klingend = klanganalyse::pegel(klang, ende - 0.2, 0.1);
    EXPECT_GT(klingend, 0.003);
    EXPECT_LT(klanganalyse::pegel(klang, ende + 0.4, 0.1), klingend / 5)
        << "the notes did not end with the phrase";
}

}  // namespace
