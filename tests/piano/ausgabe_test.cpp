#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <thread>
#include <vector>

#include "piano/alsa_takt.h"
#include "piano/echtzeit.h"
#include "piano/tonausgabe.h"

// What the piano's outputs decide for themselves: when to rest, their
// state across threads, the pace of ALSA writes, the bound of the
// real-time request.

namespace {

using zustand = kompas::tonausgabe::zustand;

TEST(ruhewaechter, rests_after_its_time_of_silence_and_never_while_a_phrase_is_open) {
    kompas::ruhewaechter waechter(1000, std::chrono::milliseconds(100));  // a frame a millisecond
    std::vector<float> still(20, 0.0f), unhoerbar(20, 1e-5f), klang(20, 0.0f);
    klang[7] = 0.01f;
    const auto bloecke = [&](const std::vector<float>& block, int anzahl) {
        bool ruhen = false;
        for (int i = 0; i < anzahl; ++i) {
            ruhen = waechter.nach_block(block.data(), 10);
        }
        return ruhen;
    };
    EXPECT_FALSE(bloecke(still, 9));
    EXPECT_FALSE(bloecke(klang, 1)) << "a sound starts the rest time again";
    EXPECT_FALSE(bloecke(unhoerbar, 9));
    EXPECT_TRUE(bloecke(still, 1)) << "100 ms of nothing audible";
    waechter.belegen();
    EXPECT_FALSE(bloecke(still, 50)) << "a phrase is open";
    waechter.freigeben();
    EXPECT_TRUE(bloecke(still, 1));
}

TEST(ausgabestand, gone_stays_gone_when_another_thread_says_playing_at_the_same_moment) {
    for (int runde = 0; runde < 5000; ++runde) {
        kompas::ausgabestand stand;
        std::atomic<int> los{0};
        std::thread anderer([&] {
            ++los;
            while (los < 2) {
            }
            stand.setzen(zustand::spielt);
        });
        ++los;
        while (los < 2) {
        }
        stand.setzen(zustand::weg);
        anderer.join();
        ASSERT_EQ(stand.jetzt(), zustand::weg) << "round " << runde;
    }
}

TEST(alsa_takt, a_card_whose_clock_runs_fast_never_runs_dry_in_three_hours) {
    // The ALSA output's loop against a card that plays 100 ppm faster than
    // the system's clock, from a 20 ms buffer: a write waits until the card
    // has room, then the output waits as alsa_takt says.
    constexpr int rate = 44100, block = 128, puffer = rate / 50;
    constexpr double karte = rate * 1.0001;
    kompas::alsa_takt takt(rate, puffer);
    double jetzt_us = 0, geschrieben = puffer, knappster = puffer;
    while (jetzt_us < 3 * 3600e6) {
        const double vorrat = geschrieben - karte * jetzt_us / 1e6;
        knappster = std::min(knappster, vorrat);
        jetzt_us += std::max(0.0, vorrat + block - puffer) * 1e6 / karte;
        geschrieben += block;
        jetzt_us += static_cast<double>(
            takt.pause_us(block, static_cast<int64_t>(geschrieben - karte * jetzt_us / 1e6),
                          static_cast<int64_t>(jetzt_us)));
    }
    EXPECT_GT(knappster, puffer - 2 * block) << "the cushion shrank";
}

TEST(echtzeit, a_hung_system_bus_holds_the_request_no_longer_than_its_bound) {
    // A bus that takes the connection and never answers.
    const std::string name = "kompas-bus-" + std::to_string(getpid());
    const int buchse = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un adresse{};
    adresse.sun_family = AF_UNIX;
    std::strncpy(adresse.sun_path + 1, name.c_str(), sizeof adresse.sun_path - 2);
    const auto laenge = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    ASSERT_EQ(bind(buchse, reinterpret_cast<sockaddr*>(&adresse), laenge), 0);
    ASSERT_EQ(listen(buchse, 8), 0);
    setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:abstract=" + name).c_str(), 1);

    const auto vorher = std::chrono::steady_clock::now();
    EXPECT_FALSE(kompas::ueber_rtkit(kompas::faden_id(), std::chrono::milliseconds(200)));
    EXPECT_LT(std::chrono::steady_clock::now() - vorher, std::chrono::seconds(1));
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    close(buchse);
}

}  // namespace
