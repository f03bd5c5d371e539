// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <chrono>

#include "tests/e2e/bedienung.h"

// Closing the main window ends the program at once, whatever the sound
// server does: here it froze in the middle of a phrase.

namespace {

TEST(beenden_e2e, the_program_ends_within_a_second_of_its_window_closing_on_a_frozen_server) {
    bedienung b("beenden");
    ASSERT_TRUE(b.bereit()) << "the program or the sound server did not start";
    ASSERT_TRUE(b.erscheint("Klangkompass"));
    ASSERT_TRUE(b.prime_spielen());
    b.pause(1.0);
    b.server().anhalten();
    b.pause(2.6);  // the rest of the phrase
    b.tasten({"Escape"});
    ASSERT_TRUE(warte_bis(5, [&] { return !b.sichtbar("Intervalltrainer"); }));
    ASSERT_TRUE(b.erscheint("Klangkompass"));

    ASSERT_TRUE(b.schliessen("Klangkompass"));
    const auto geschlossen = std::chrono::steady_clock::now();
    const int status = b.warten_auf_ende(10);
    const double dauer =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - geschlossen).count();
    b.server().fortsetzen();
    EXPECT_EQ(status, 0) << "the program did not end by itself";
    EXPECT_LT(dauer, 1.0) << "the program took " << dauer << " s to end";
}

}  // namespace
