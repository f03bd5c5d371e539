// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>

#include "tests/e2e/bedienung.h"

// A musician's first interval: "Training" -> "Intervalle", mark "Quinte",
// "Nächstes Intervall!", listen, answer "Quinte", read the verdict.

namespace {

TEST(intervall_e2e, the_marked_fifth_sounds_from_a_start_note_and_gets_its_verdict) {
    bedienung b("intervall");
    ASSERT_TRUE(b.bereit()) << "the program or the sound server did not start";
    ASSERT_TRUE(b.erscheint("Klangkompass"));
    b.tasten({"F10", "Right", "Down", "Return"});
    ASSERT_TRUE(b.erscheint("Intervalltrainer")) << "the interval trainer did not open";

    // The first arrow key selects the row the list's cursor is on, "Prime";
    // seven more reach "Quinte", selected alone.
    b.tasten({"Home"});
    b.taste("Down", 8);
    b.taste("Tab", 3);  // past both spin controls to "Nächstes Intervall!"
    b.tasten({"space"});
    b.pause(3.6);           // three seconds of sound, the window blocked meanwhile
    b.taste("Tab", 2 + 8);  // "Wiederholen", the play modes, then to "Quinte"
    b.tasten({"space"});
    ASSERT_TRUE(b.bestaetige_meldung()) << "no verdict box after the answer";
    b.tasten({"Escape"});
    EXPECT_TRUE(warte_bis(5, [&] { return !b.sichtbar("Intervalltrainer"); }))
        << "Escape did not close the trainer";

    bezeugte_aufnahme aufnahme = b.beenden();
    BEZEUGT(aufnahme);
    const klanganalyse::signal& klang = aufnahme.klang;
    EXPECT_EQ(b.ausgabe(), "");
    LUECKENLOS(aufnahme);
    const std::vector<double> einsaetze = klanganalyse::noteneinsaetze(klang);
    ASSERT_EQ(einsaetze.size(), 2u)
        << "expected the two notes of one interval, found " << testing::PrintToString(einsaetze);
    EXPECT_NEAR(einsaetze[1] - einsaetze[0], 1.0, 0.05);

    const double f = klanganalyse::spektraler_grundton(klang, einsaetze[0] + 0.1, 0.8);
    const double taste = klanganalyse::taste(f);
    const int anfangston = static_cast<int>(std::lround(taste));
    EXPECT_NEAR(taste, anfangston, 0.17) << f << " Hz is no tempered key";
    EXPECT_GE(anfangston, 50);
    EXPECT_LE(anfangston, 69);
    EXPECT_EQ(klanganalyse::neue_taste(klang, einsaetze[1]), anfangston + 7);

    // Both notes end together three seconds after the first began.
    const double ende = einsaetze[0] + 3.0;
    const double vorher = klanganalyse::pegel(klang, ende - 0.2, 0.15);
    EXPECT_GT(vorher, 0.0005);
    EXPECT_LT(klanganalyse::pegel(klang, ende + 0.4, 0.1), vorher / 5);
    EXPECT_LT(klanganalyse::pegel(klang, ende - 0.5, 0.2), 3 * vorher) << "ended early";
}

}  // namespace
