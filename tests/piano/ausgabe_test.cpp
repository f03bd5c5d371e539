// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "midi/warten.h"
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

TEST(ausgabestand, plays_only_once_the_server_took_audio_and_gone_stays_gone) {
    int geweckt = 0;
    kompas::ausgabestand stand([&] { ++geweckt; });
    stand.wecken();
    stand.ruhen();
    EXPECT_EQ(stand.jetzt(), zustand::verbindet) << "connected is not playing yet";
    const int64_t beginn = kompas::steady_ns();
    stand.angefragt();
    EXPECT_EQ(stand.jetzt(), zustand::spielt);
    EXPECT_TRUE(stand.bewegt_seit(beginn));
    EXPECT_FALSE(stand.bewegt_seit(kompas::steady_ns() + 1))
        << "a request from before the phrase proves nothing";
    stand.ruhen();
    stand.wecken();
    EXPECT_EQ(stand.jetzt(), zustand::verbindet) << "woken is not playing yet";
    EXPECT_FALSE(stand.bewegt_seit(kompas::steady_ns())) << "not before the server asks again";
    stand.verloren();
    stand.angefragt();
    stand.wecken();
    EXPECT_EQ(stand.jetzt(), zustand::weg) << "a late request brings nothing back";
    stand.neu_oeffnen();
    EXPECT_EQ(stand.jetzt(), zustand::verbindet);
    EXPECT_EQ(geweckt, 6) << "every change wakes a waiting phrase";
}

TEST(alsa_schreiben, writes_the_rest_of_a_block_after_a_short_write_and_an_underrun) {
    std::vector<float> block(2 * 100);
    for (size_t i = 0; i < block.size(); ++i) {
        block[i] = static_cast<float>(i);
    }
    std::vector<float> karte;
    // The device takes 30 frames, runs dry, takes 50, then the rest.
    std::vector<int64_t> antworten = {30, -EPIPE, 50, 1000};
    size_t n = 0;
    int erholt = 0;
    int64_t aussetzer = 0;
    const bool ganz = kompas::ganz_schreiben(
        block.data(), 100,
        [&](const float* daten, int64_t frames) {
            const int64_t genommen = std::min(antworten[n++], frames);
            if (genommen > 0) {
                karte.insert(karte.end(), daten, daten + 2 * genommen);
            }
            return genommen;
        },
        [&](int fehler) { return fehler == -EPIPE ? (++erholt, 0) : fehler; }, aussetzer);
    EXPECT_TRUE(ganz);
    EXPECT_EQ(karte, block) << "no frame dropped, none twice";
    EXPECT_EQ(aussetzer, 1);
    EXPECT_EQ(erholt, 1);
    EXPECT_FALSE(kompas::ganz_schreiben(
        block.data(), 100, [](const float*, int64_t) { return int64_t{-EIO}; },
        [](int fehler) { return fehler; }, aussetzer))
        << "a device that cannot recover has failed";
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

TEST(echtzeit, a_system_bus_that_hangs_or_takes_no_connection_holds_the_request_within_its_bound) {
    // A bus that takes the connection and never answers, and one whose
    // queue of connections is full, so that a connect() would wait for it.
    const std::string name = "kompas-bus-" + std::to_string(getpid());
    const int buchse = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un adresse{};
    adresse.sun_family = AF_UNIX;
    std::strncpy(adresse.sun_path + 1, name.c_str(), sizeof adresse.sun_path - 2);
    const auto laenge = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    ASSERT_EQ(bind(buchse, reinterpret_cast<sockaddr*>(&adresse), laenge), 0);
    ASSERT_EQ(listen(buchse, 4), 0);
    setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:abstract=" + name).c_str(), 1);
    std::vector<int> wartende;
    for (const bool voll : {false, true}) {
        SCOPED_TRACE(voll ? "backlog full" : "never answers");
        while (voll) {
            wartende.push_back(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0));
            if (connect(wartende.back(), reinterpret_cast<sockaddr*>(&adresse), laenge) != 0) {
                ASSERT_EQ(errno, EAGAIN);
                break;
            }
        }
        // On a thread of its own, so that a request that hangs fails the
        // test instead of holding it.
        auto anfrage = std::make_shared<std::promise<bool>>();
        std::future<bool> ergebnis = anfrage->get_future();
        std::thread([anfrage] {
            anfrage->set_value(
                kompas::ueber_rtkit(kompas::faden_id(), std::chrono::milliseconds(200)));
        }).detach();
        ASSERT_EQ(ergebnis.wait_for(std::chrono::seconds(1)), std::future_status::ready);
        EXPECT_FALSE(ergebnis.get());
    }
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    for (const int w : wartende) {
        close(w);
    }
    close(buchse);
}

}  // namespace
