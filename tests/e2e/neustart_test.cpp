// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <thread>

#include "midi/midigeraet.h"
#include "midi/midispieler.h"
#include "midi/warten.h"
#include "os/linux/plattform.h"
#include "piano/tonausgabe.h"
#include "tests/audio/klanganalyse.h"
#include "tests/e2e/tonserver.h"
#include "tests/mitschnitt.h"

// The built-in piano when the desktop's sound server goes away: a server
// that is back is found again before the next phrase's first note; while
// none can take the sound, every phrase says so with the error line.

namespace {

const std::string fehlerzeile = "Error opening the default MIDI Out device!\r\n";

void pause(double sekunden) {
    warte_bis(sekunden, [] { return false; });
}

long faeden() {
    return std::distance(std::filesystem::directory_iterator("/proc/self/task"), {});
}

// A phrase that cannot sound: it writes the error line, and does so within
// the open's bound, however the server froze.
void scheitert_bald(midispieler& spieler) {
    mitschnitt ausgabe(1);
    const auto vorher = std::chrono::steady_clock::now();
    spieler.spiele_gleichzeitig({{60, 20}});
    EXPECT_LT(std::chrono::steady_clock::now() - vorher, std::chrono::milliseconds(2500));
    EXPECT_EQ(ausgabe.beenden(), fehlerzeile);
}

class neustart : public ::testing::Test {
protected:
    void SetUp() override { midigeraet = -1; }

    bool starten(const std::string& name) {
        ordner = e2e_ordner(name);
        server = std::make_unique<tonserver>(ordner);
        server->umgebung_setzen();
        return server->bereit();
    }

    // Plays an ascending fifth from A3, half a second per note, and records
    // it; the phrase writes nothing to standard output. `waehrenddessen`
    // runs on a thread of its own from the phrase's start.
    void quinte_aufnehmen(
        bezeugte_aufnahme& aufnahme, const std::function<void()>& waehrenddessen = [] {}) {
        ASSERT_TRUE(server->aufnahme_starten(ordner + "/aufnahme.raw"));
        mitschnitt ausgabe(1);
        spieler.setze_zeiteinheit(5);
        std::thread nebenher(waehrenddessen);
        spieler.spiele_aufsteigend({{57, 100}, {64, 100}});
        nebenher.join();
        EXPECT_EQ(ausgabe.beenden(), "");
        pause(0.4);
        server->aufnahme_beenden();
        aufnahme = bezeugt_lesen(ordner + "/aufnahme.raw");
        BEZEUGT(aufnahme);
    }

    // The fifth's two notes enter half a second apart at their pitches.
    void hoere_quinte() {
        bezeugte_aufnahme aufnahme;
        quinte_aufnehmen(aufnahme);
        if (HasFatalFailure()) {
            return;
        }
        LUECKENLOS(aufnahme);
        const klanganalyse::signal& klang = aufnahme.klang;
        const std::vector<double> einsaetze = klanganalyse::noteneinsaetze(klang);
        ASSERT_EQ(einsaetze.size(), 2u) << "expected the two notes of the fifth";
        EXPECT_NEAR(einsaetze[1] - einsaetze[0], 0.5, 0.04);
        EXPECT_NEAR(klanganalyse::spektraler_grundton(klang, einsaetze[0] + 0.05, 0.4), 220.0, 2.2);
        EXPECT_EQ(klanganalyse::neue_taste(klang, einsaetze[1], 0.4), 64);
    }

    // This system's platform, its piano's outputs made as `wege` says, for
    // the rest of the test.
    void plattform_nehmen(const kompas::ausgabewege& wege) {
        plattform = kompas::linux_plattform(wege);
        kompas::plattform_setzen(plattform.get());
    }
    void TearDown() override { kompas::plattform_setzen(nullptr); }

    std::string ordner;
    std::unique_ptr<tonserver> server;
    std::unique_ptr<kompas::midi_plattform> plattform;
    midispieler spieler;
};

TEST_F(neustart, a_server_that_died_mid_phrase_and_came_back_plays_the_next_phrase) {
    for (const int signal : {SIGKILL, SIGTERM}) {
        SCOPED_TRACE(signal == SIGKILL ? "killed" : "terminated");
        ASSERT_TRUE(starten("neustart-" + std::to_string(signal)));
        std::thread abbruch([&] {
            pause(0.5);
            server->beenden(signal);
        });
        mitschnitt ausgabe(1);
        spieler.spiele_gleichzeitig({{60, 150}});
        abbruch.join();
        EXPECT_EQ(ausgabe.beenden(), fehlerzeile) << "half a phrase is reported once it ends";
        ASSERT_TRUE(server->neu_starten());
        hoere_quinte();
    }
}

TEST_F(neustart, a_server_that_stays_away_makes_every_phrase_fail_with_its_line) {
    ASSERT_TRUE(starten("weg"));
    spieler.spiele_gleichzeitig({{60, 20}});
    server->beenden(SIGKILL);
    mitschnitt ausgabe(1);
    for (int i = 0; i < 3; ++i) {
        spieler.spiele_aufsteigend({{60, 10}, {67, 10}});
    }
    EXPECT_EQ(ausgabe.beenden(), fehlerzeile + fehlerzeile + fehlerzeile);
}

// PipeWire moves the sound in its graph (the first of its processes) and
// speaks to the piano through its pulse layer, which answers every question
// while the graph is stuck (a driver hanging on a device, say).
void graph_anhalten(tonserver& server, int signal) {
    const pid_t graph = server.prozesse().front();
    signal == SIGSTOP ? prozess_anhalten(graph) : void(kill(graph, signal));
}

TEST_F(neustart, a_frozen_server_is_reported_at_every_press_and_plays_again_once_it_runs) {
    ASSERT_TRUE(starten("eingefroren"));
    for (const bool nur_graph : {false, true}) {
        if (nur_graph && server->welche() != tonserver::art::pipewire) {
            continue;
        }
        SCOPED_TRACE(nur_graph ? "the graph frozen, its pulse layer answering" : "all frozen");
        spieler.spiele_gleichzeitig({{60, 20}});
        // Frozen just after a phrase: the stream's last request is a moment old.
        nur_graph ? graph_anhalten(*server, SIGSTOP) : server->anhalten();
        const long vorher = faeden();
        const std::clock_t rechenzeit = std::clock();
        for (int i = 0; i < 4; ++i) {
            scheitert_bald(spieler);
        }
        EXPECT_LE(faeden(), vorher) << "threads were left behind";
        // Waiting for a server that answers without taking audio is no busy loop.
        EXPECT_LT(std::clock() - rechenzeit, CLOCKS_PER_SEC / 2) << "processor time";
        nur_graph ? graph_anhalten(*server, SIGCONT) : server->fortsetzen();
        // A graph that ran again first moves, in one burst, all the cycles
        // it missed (seconds of sound within 50 ms); the fifth comes after.
        pause(1.0);
        hoere_quinte();
    }
}

TEST_F(neustart, the_piano_rests_after_a_silence_and_wakes_for_the_next_phrase) {
    ASSERT_TRUE(starten("ruhe"));
    // This system's platform, with a piano that rests after 300 ms.
    kompas::ausgabewege wege;
    wege.ruhe = std::chrono::milliseconds(300);
    plattform_nehmen(wege);
    const auto ruht = [this] { return server->verkorkt("Klangkompass") == "yes"; };
    // PulseAudio's null sink renders in blocks of two seconds while nobody
    // asks it for less, and takes a new stream's audio only after the block
    // it is in: a recording keeps its blocks short, as a sound card's are.
    ASSERT_TRUE(server->aufnahme_starten(ordner + "/vorlauf.raw"));
    spieler.spiele_gleichzeitig({{60, 20}});
    ASSERT_TRUE(warte_bis(10, ruht)) << "the piano did not come to rest";
    hoere_quinte();
    // Resting again when the server froze, or only its graph: the next
    // phrase says so.
    ASSERT_TRUE(warte_bis(10, ruht));
    server->anhalten();
    scheitert_bald(spieler);
    server->fortsetzen();
    if (server->welche() == tonserver::art::pipewire) {
        spieler.spiele_gleichzeitig({{60, 20}});
        ASSERT_TRUE(warte_bis(10, ruht));
        graph_anhalten(*server, SIGSTOP);
        scheitert_bald(spieler);
        graph_anhalten(*server, SIGCONT);
    }
}

TEST_F(neustart, a_note_that_enters_just_after_the_stream_ran_dry_keeps_its_entry) {
    ASSERT_TRUE(starten("trocken"));
    // The pulse protocol on either server, its thread held up once for
    // 200 ms a quarter of a second into the fifth: the stream runs dry, the
    // server's read position runs on, and the second note enters 50 ms
    // after the stream is fed again. Written behind the read position, the
    // note's entry would be thrown away.
    std::atomic<bool> stocken{false};
    kompas::ausgabewege wege;
    wege.nativ = nullptr;
    wege.server = [&stocken](kompas::klangquelle quelle, int rate, std::chrono::milliseconds ruhe) {
        return kompas::pulse_ausgabe(
            [quelle = std::move(quelle), &stocken](float* stereo, int frames, int64_t beginn) {
                if (stocken.exchange(false)) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                }
                quelle(stereo, frames, beginn);
            },
            rate, ruhe);
    };
    plattform_nehmen(wege);
    bezeugte_aufnahme aufnahme;
    quinte_aufnehmen(aufnahme, [&stocken] {
        pause(0.25);
        stocken = true;
    });
    ASSERT_FALSE(HasFatalFailure());
    // The dry spell, mended, is no entry.
    klanganalyse::signal& klang = aufnahme.klang;
    ASSERT_FALSE(klanganalyse::luecken(klang).empty()) << "the stream never ran dry";
    klanganalyse::luecken_flicken(klang);
    const std::vector<double> einsaetze = klanganalyse::noteneinsaetze(klang);
    ASSERT_EQ(einsaetze.size(), 2u) << "expected the two notes of the fifth";
    EXPECT_NEAR(einsaetze[1] - einsaetze[0], 0.5, 0.04) << "the second note on its beat";
    EXPECT_EQ(klanganalyse::neue_taste(klang, einsaetze[1], 0.3), 64);
}

}  // namespace
