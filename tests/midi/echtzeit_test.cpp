// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/midispieler.h"
#include "tests/midi/aufnahme.h"

namespace {

// The same phrase as the trainers play, at a tenth of the speed, with the real
// sleep: every message comes at its nominal time, within what a busy shared
// machine allows.
TEST(echtzeit, a_phrase_keeps_its_timing_with_the_real_sleep) {
    kompas::aufnahme_plattform aufnahme(kompas::aufnahme_plattform::uhrzeit::echt);
    kompas::plattform_setzen(&aufnahme);
    midispieler spieler;
    spieler.setze_zeiteinheit(1);
    spieler.spiele_aufsteigend({{50, 100}, {57, 100}});
    kompas::plattform_setzen(nullptr);

    const auto& e = aufnahme.ereignisse();
    ASSERT_EQ(e.size(), 9u);
    const int64_t null = e[1].zeit_us;
    const int64_t soll_us[] = {0, 100'000, 300'000, 300'000};  // on 50, on 57, off 50, off 57
    const size_t nachrichten[] = {1, 3, 6, 7};
    for (size_t i = 0; i < 4; ++i) {
        const int64_t ist = e[nachrichten[i]].zeit_us - null;
        EXPECT_GE(ist, soll_us[i]) << "message " << i << " came early";
        EXPECT_LT(ist, soll_us[i] + 40'000) << "message " << i << " came late";
    }
}

}  // namespace
