// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>

#include "tests/e2e/bedienung.h"

// "Training" -> "Akkorde", mark "Dominantsept", "Nächster Akkord": the four
// notes enter a second apart from the root up, then "Prüfen!" judges.

namespace {

TEST(akkord_e2e, a_dominant_seventh_enters_note_by_note_and_is_judged) {
    bedienung b("akkord");
    ASSERT_TRUE(b.bereit()) << "the program or the sound server did not start";
    ASSERT_TRUE(b.erscheint("Klangkompass"));
    b.tasten({"F10", "Right", "Down", "Down", "Return"});
    ASSERT_TRUE(b.erscheint("Akkorde Erkennen")) << "the chord trainer did not open";

    // The first arrow key selects the cursor's row, "Dur"; four more reach
    // "Dominantsept".
    b.tasten({"Home"});
    b.taste("Down", 5);
    b.taste("Tab", 3);  // past "Umkehrungen zulassen" and the play modes
    b.tasten({"space"});
    b.pause(5.6);       // five seconds of sound
    b.taste("Tab", 2);  // "Wiederholen", then the answer list
    b.tasten({"Home"});
    b.taste("Down", 5);
    b.taste("Tab", 2);  // the inversion box, then "Prüfen!"
    b.tasten({"space"});
    ASSERT_TRUE(b.bestaetige_meldung()) << "no verdict box after Prüfen!";
    b.erscheint("Akkorde Erkennen");
    b.tasten({"Escape"});
    EXPECT_TRUE(warte_bis(5, [&] { return !b.sichtbar("Akkorde Erkennen"); }))
        << "Escape did not close the trainer";

    bezeugte_aufnahme aufnahme = b.beenden();
    BEZEUGT(aufnahme);
    const klanganalyse::signal& klang = aufnahme.klang;
    EXPECT_EQ(b.ausgabe(), "");
    LUECKENLOS(aufnahme);
    const std::vector<double> einsaetze = klanganalyse::noteneinsaetze(klang);
    ASSERT_EQ(einsaetze.size(), 4u)
        << "expected four notes entering, found " << testing::PrintToString(einsaetze);
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_NEAR(einsaetze[i] - einsaetze[i - 1], 1.0, 0.05) << "entry " << i;
    }
    const double f = klanganalyse::spektraler_grundton(klang, einsaetze[0] + 0.1, 0.8);
    const double taste = klanganalyse::taste(f);
    const int grundton = static_cast<int>(std::lround(taste));
    EXPECT_NEAR(taste, grundton, 0.17) << f << " Hz is no tempered key";
    EXPECT_GE(grundton, 50);
    EXPECT_LE(grundton, 69);
    EXPECT_EQ(klanganalyse::neue_taste(klang, einsaetze[1]), grundton + 4);
    EXPECT_EQ(klanganalyse::neue_taste(klang, einsaetze[2]), grundton + 7);
    EXPECT_EQ(klanganalyse::neue_taste(klang, einsaetze[3]), grundton + 10);

    // The whole chord rings two seconds after the last entry, then ends.
    const double ende = einsaetze[3] + 2.0;
    const double vorher = klanganalyse::pegel(klang, ende - 0.2, 0.15);
    EXPECT_GT(vorher, 0.0005);
    EXPECT_LT(klanganalyse::pegel(klang, ende + 0.4, 0.1), vorher / 5);
}

}  // namespace
