// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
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
#include <mutex>
#include <thread>
#include <vector>

#include "midi/warten.h"
#include "os/linux/echtzeit.h"
#include "piano/alsa_takt.h"
#include "piano/tonausgabe.h"

// What the piano's outputs decide for themselves: when to rest, their
// state across threads, how a phrase takes them, the pace of ALSA writes,
// the bound of the real-time request.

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
    stand.angefragt(beginn);
    EXPECT_EQ(stand.jetzt(), zustand::spielt);
    EXPECT_TRUE(stand.bewegt_seit(beginn));
    EXPECT_FALSE(stand.bewegt_seit(beginn + 1))
        << "a request from before the phrase proves nothing";
    stand.verstummt(beginn + 399'000'000);
    EXPECT_EQ(stand.jetzt(), zustand::spielt) << "a pause between two requests";
    stand.ruhen();
    stand.wecken();
    EXPECT_EQ(stand.jetzt(), zustand::verbindet) << "woken is not playing yet";
    stand.angefragt(beginn + 1000);
    stand.verstummt(beginn + 1000 + 401'000'000);
    EXPECT_EQ(stand.jetzt(), zustand::weg) << "no request for 400 ms: the server froze";
    stand.angefragt(beginn + 2000);
    stand.wecken();
    EXPECT_EQ(stand.jetzt(), zustand::weg) << "a late request brings nothing back";
    stand.neu_oeffnen();
    EXPECT_EQ(stand.jetzt(), zustand::verbindet);
    EXPECT_EQ(geweckt, 7) << "every change and every request wakes a waiting phrase";
}

// An output whose server the test plays: it asks for audio when the test
// says so, from any thread.
class testserver : public kompas::ausgabe_mit_sperre {
public:
    testserver() : ausgabe_mit_sperre(nullptr, 1000, std::chrono::milliseconds(100)) {}

    void anfragen(int64_t wann_ns) {
        std::lock_guard<std::mutex> halt(sperre_);
        stand_.angefragt(wann_ns);
    }
    // Whether it would rest after 100 ms of silence.
    bool ruht_nach_stille() {
        const std::vector<float> still(200, 0.0f);
        return ruhe_.nach_block(still.data(), 100);
    }

    std::atomic<bool> angelaufen{false};  // a phrase waits

private:
    void anlaufen(int64_t) override { angelaufen = true; }
};

TEST(grundausgabe, a_phrase_takes_the_output_only_once_its_sound_moves_since_the_press) {
    testserver alt;
    alt.anfragen(kompas::steady_ns());  // it played before the press
    EXPECT_FALSE(alt.belegen(std::chrono::milliseconds(30))) << "an old request proves nothing";
    EXPECT_EQ(alt.jetzt(), zustand::weg);
    EXPECT_TRUE(alt.ruht_nach_stille()) << "a phrase that failed holds no rest off";

    testserver server;
    std::thread spaeter([&] {
        while (!server.angelaufen) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        server.anfragen(kompas::steady_ns());
    });
    const auto vorher = std::chrono::steady_clock::now();
    EXPECT_TRUE(server.belegen(std::chrono::seconds(5)));
    EXPECT_LT(std::chrono::steady_clock::now() - vorher, std::chrono::seconds(1))
        << "the request wakes the waiting phrase";
    spaeter.join();
    EXPECT_FALSE(server.ruht_nach_stille()) << "not while the phrase is open";
    // The phrase ends more than 400 ms after the server's last request.
    server.anfragen(kompas::steady_ns() - 401'000'000);
    server.freigeben();
    EXPECT_EQ(server.jetzt(), zustand::weg) << "it froze";
    EXPECT_TRUE(server.ruht_nach_stille());
}

// The proof that a pulse server takes audio, answer by answer.
TEST(lesebeweis, counts_the_read_position_from_the_second_answer_of_each_phrase) {
    using schritt = kompas::lesebeweis::schritt;
    kompas::lesebeweis beweis;
    EXPECT_EQ(beweis.beginnen(false, 5), schritt::warten) << "no stream yet: nothing to ask";
    EXPECT_EQ(beweis.ab_ns(), 5) << "and no news from before it";
    beweis.beenden();
    // Three phrases on one stream, the read position moving at each.
    int64_t lesestelle = 1000;
    for (int phrase = 0; phrase < 3; ++phrase) {
        SCOPED_TRACE(phrase);
        const int64_t t = 1'000'000 * (phrase + 1);
        EXPECT_EQ(beweis.beginnen(true, t), schritt::jetzt_fragen);
        EXPECT_FALSE(beweis.ab_ns()) << "nothing counts before the second answer";
        beweis.gefragt();
        lesestelle += 256;  // the server passes on audio taken before the press
        EXPECT_EQ(beweis.antwort(true, lesestelle, t + 10), schritt::jetzt_fragen);
        beweis.gefragt();
        EXPECT_EQ(beweis.antwort(true, lesestelle, t + 20), schritt::gleich_fragen);
        EXPECT_EQ(beweis.ab_ns(), t + 20);
        beweis.gefragt();
        EXPECT_EQ(beweis.antwort(true, lesestelle, t + 30), schritt::gleich_fragen)
            << "the same position: nothing taken";
        beweis.gefragt();
        EXPECT_EQ(beweis.antwort(false, 0, t + 40), schritt::gleich_fragen)
            << "a failed answer is asked again";
        beweis.gefragt();
        lesestelle += 256;
        EXPECT_EQ(beweis.antwort(true, lesestelle, t + 50), schritt::bewiesen);
        beweis.beenden();
    }
    // PulseAudio answers from its sink's thread: the first answer of the
    // phrase proves it; a question of the last phrase answered in this one,
    // or a failed answer, still does not.
    beweis.gefragt();
    EXPECT_EQ(beweis.beginnen(true, 10'000'000, true), schritt::jetzt_fragen);
    beweis.gefragt();
    EXPECT_EQ(beweis.antwort(true, lesestelle, 10'000'010), schritt::warten);
    EXPECT_EQ(beweis.antwort(false, 0, 10'000'020), schritt::gleich_fragen);
    beweis.gefragt();
    EXPECT_EQ(beweis.antwort(true, lesestelle, 10'000'030), schritt::bewiesen);
    EXPECT_EQ(beweis.ab_ns(), 10'000'030) << "the sound moves from that answer on";
}

TEST(zeitleiste, places_blocks_by_the_audio_clock_not_by_a_jittery_wake_up) {
    kompas::zeitleiste leiste(48'000);  // blocks of 240 frames: 5 ms
    int64_t weiteste = 0;
    for (int i = 0; i < 400; ++i) {
        const int64_t wahr = 1'000'000'000 + int64_t{i} * 5'000'000;
        const int64_t zittern = (i * 7919 % 5 - 2) * 1'000'000;  // -2 to +2 ms
        const int64_t linie = leiste.block(wahr + zittern, 240);
        if (i >= 100) {
            weiteste = std::max(weiteste, std::abs(linie - wahr));
        }
    }
    EXPECT_LT(weiteste, 500'000) << "within half a millisecond of the true line";
    // The stream ran dry, or rested: the line starts anew where measured.
    EXPECT_EQ(leiste.block(9'000'000'000, 240), 9'000'000'000);
}

TEST(alsa_spielstand, a_device_that_only_fills_its_buffer_does_not_play) {
    kompas::alsa_spielstand stand;
    // Opened: the device takes blocks until its buffer is full, playing none.
    EXPECT_FALSE(stand.geschrieben(128, 128));
    EXPECT_FALSE(stand.geschrieben(128, 256));
    EXPECT_FALSE(stand.geschrieben(128, 384)) << "a stuck device holds what it got";
    EXPECT_TRUE(stand.geschrieben(128, 400)) << "started: it played 112 frames";
    EXPECT_FALSE(stand.geschrieben(0, 400));
    EXPECT_TRUE(stand.geschrieben(0, 300));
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
    const bool ganz = kompas::ganz_schreiben(
        block.data(), 100,
        [&](const float* daten, int64_t frames) {
            const int64_t genommen = std::min(antworten[n++], frames);
            if (genommen > 0) {
                karte.insert(karte.end(), daten, daten + 2 * genommen);
            }
            return genommen;
        },
        [&](int fehler) { return fehler == -EPIPE ? (++erholt, 0) : fehler; });
    EXPECT_TRUE(ganz);
    EXPECT_EQ(karte, block) << "no frame dropped, none twice";
    EXPECT_EQ(erholt, 1);
    EXPECT_FALSE(kompas::ganz_schreiben(
        block.data(), 100, [](const float*, int64_t) { return int64_t{-EIO}; },
        [](int fehler) { return fehler; }))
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

TEST(echtzeit, a_real_time_thread_that_runs_away_is_warned_before_it_could_be_killed) {
    ASSERT_TRUE(kompas::laufzeit_begrenzen());
    rlimit grenze{};
    ASSERT_EQ(getrlimit(RLIMIT_RTTIME, &grenze), 0);
    EXPECT_LE(grenze.rlim_max, 200'000u) << "rtkit grants no more";
    EXPECT_LT(grenze.rlim_cur, grenze.rlim_max) << "at the hard limit the kernel sends SIGKILL";
    // The warning at the soft limit demotes the thread; it must not end the program.
    raise(SIGXCPU);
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
