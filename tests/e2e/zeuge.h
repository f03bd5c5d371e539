// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <iostream>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/audio/klanganalyse.h"
#include "tests/e2e/prozess.h"

// A witness for recordings at the private sound server: a stream of the
// test's own that adds one constant level to everything the server mixes,
// for as long as it runs. A recording then tells apart who lost sound:
// where it stands still at zero, or at any level but the witness's, the
// server lost its mix, the witness included (the test fixture failed, not
// the program); where only the witness is left amid the program's sound,
// the program's stream ran dry.
//
// Beside it a thread of ordinary priority on each core sleeps a
// millisecond at a time and notes where it woke far too late: the machine
// then held that core (busy, or held by a virtual machine's host), the
// program's audio thread too if it ran there, and a dropout there tells of
// the machine, not the program. Its notes go beside the recording, in
// `aufnahme` + ".stockungen", when the witness ends after the recording.
class zeuge {
public:
    // Plays into the sink "hoerer" of the server that `umgebung` reaches.
    zeuge(const std::string& ordner, const std::map<std::string, std::string>& umgebung,
          std::string aufnahme);
    ~zeuge();

private:
    std::string rohr_;
    std::string aufnahme_;
    std::unique_ptr<prozess> spieler_;
    std::atomic<bool> aus_{false};
    std::thread schreiber_;
    std::mutex notiz_;  // for stockungen_ while the watching threads run
    struct gehalten {
        std::chrono::steady_clock::time_point anfang;
        double laenge;
        int kern;
    };
    std::vector<gehalten> stockungen_;
    std::vector<std::thread> waechter_;
};

// A recording made with the witness running.
struct bezeugte_aufnahme {
    // The program's sound alone: the witness's level taken away, and each
    // stretch the server lost filled with what came just before it.
    klanganalyse::signal klang;
    // Where the server lost its mix: start and length in seconds.
    std::vector<std::pair<double, double>> serverausfaelle;
    // Where the machine held a thread of ordinary priority far longer than
    // it slept, on each core: start and length in seconds, on the
    // recording's clock.
    std::map<int, std::vector<std::pair<double, double>>> stockungen;  // by core

    // True when the server lost a stretch of the mix that could hide or
    // split a note's entry: a long one, or one near an entry. The recording
    // then cannot judge the program.
    bool unbrauchbar() const;
    // What the server lost, for the test's output.
    std::string bericht() const;
    // True when each of these dropouts came near stalls of the machine on
    // one core, long enough together to drain the program's buffer, or
    // with a stretch the server lost.
    bool luecken_erklaert(const std::vector<double>& luecken) const;
    // The dropouts and the machine's stalls, for the test's output (the
    // stalls alone for none: what a timing that failed went through).
    std::string stockungsbericht(const std::vector<double>& luecken) const;
};

// In a GoogleTest test: fails it, saying that the test's own sound server
// failed and not the program, when the server lost so much of the take, or
// at such a place, that it cannot judge the program.
#define BEZEUGT(aufnahme)                                                                     \
    do {                                                                                      \
        if ((aufnahme).unbrauchbar()) {                                                       \
            FAIL() << "the test's fixture failed, not the program: " << (aufnahme).bericht(); \
        }                                                                                     \
        if (!(aufnahme).serverausfaelle.empty()) {                                            \
            std::cout << (aufnahme).bericht() << " (none near an entry)\n";                   \
        }                                                                                     \
    } while (0)

// In a GoogleTest test: expects the program's sound free of dropouts. A
// dropout that followed a stall of the machine long enough to drain the
// program's buffer, or a stretch the server lost, is the machine's or the
// fixture's, not the program's: it is reported, and the test goes on to
// judge everything else (a loss of the server near an entry has failed it
// already, see BEZEUGT), the dropouts mended so that no entry is heard
// where the sound comes back.
#define LUECKENLOS(aufnahme)                                                                      \
    do {                                                                                          \
        const std::vector<double> luecken_ = klanganalyse::luecken((aufnahme).klang);             \
        if (!luecken_.empty() && (aufnahme).luecken_erklaert(luecken_)) {                         \
            std::cout << "not the program's: each dropout followed a stall of the "               \
                         "machine or a loss of the server: "                                      \
                      << (aufnahme).stockungsbericht(luecken_) << "\n";                           \
        } else {                                                                                  \
            EXPECT_TRUE(luecken_.empty())                                                         \
                << "the program's sound has dropouts: " << (aufnahme).stockungsbericht(luecken_); \
        }                                                                                         \
        klanganalyse::luecken_flicken((aufnahme).klang);                                          \
    } while (0)

// Reads raw mono 16-bit audio (44.1 kHz) recorded with the witness running
// from its start; the recording's first samples give the witness's level.
bezeugte_aufnahme bezeugt_lesen(const std::string& datei);
