// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "tests/e2e/bedienung.h"

// "Einstellungen" -> "MIDI-Einstellungen" from the keyboard: the port list,
// then the number. A port that is not there makes the next phrase fail with
// the error line and no sound; -1 brings the built-in piano back.

namespace {

TEST(geraete_e2e, a_chosen_port_that_is_missing_silences_the_next_phrase_until_minus_one) {
    bedienung b("geraete");
    ASSERT_TRUE(b.bereit()) << "the program or the sound server did not start";

    const auto waehle = [&](const std::string& nummer) {
        ASSERT_TRUE(b.erscheint("Klangkompass"));
        b.tasten({"F10", "Right", "Right", "Down", "Return"});
        ASSERT_TRUE(b.bestaetige_meldung()) << "no port list";
        ASSERT_TRUE(b.erscheint("Device festlegen:")) << "no number entry";
        for (char c : nummer) {
            b.tasten({c == '-' ? "minus" : std::string(1, c)});
        }
        b.tasten({"Return"});
        EXPECT_TRUE(warte_bis(5, [&] { return !b.sichtbar("Device festlegen:"); }));
    };
    const auto spiele_intervall = [&] {
        ASSERT_TRUE(b.erscheint("Klangkompass"));
        ASSERT_TRUE(b.prime_spielen());
        b.pause(3.6);
        b.tasten({"Escape"});
        EXPECT_TRUE(warte_bis(5, [&] { return !b.sichtbar("Intervalltrainer"); }));
    };

    waehle("7");
    spiele_intervall();
    EXPECT_EQ(b.ausgabe(), "Error opening the default MIDI Out device!\r\n");
    waehle("-1");
    spiele_intervall();

    const bezeugte_aufnahme aufnahme = b.beenden();
    BEZEUGT(aufnahme);
    const klanganalyse::signal& klang = aufnahme.klang;
    EXPECT_EQ(b.ausgabe(), "Error opening the default MIDI Out device!\r\n");
    // Only the second phrase sounds: a unison, its key struck twice a second apart.
    const std::vector<double> einsaetze = klanganalyse::noteneinsaetze(klang);
    ASSERT_EQ(einsaetze.size(), 2u);
    EXPECT_NEAR(einsaetze[1] - einsaetze[0], 1.0, 0.05);
}

}  // namespace
