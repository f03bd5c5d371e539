// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/audio/klanganalyse.h"
#include "tests/e2e/tonserver.h"

using uhr = std::chrono::steady_clock;

double median(std::vector<double> werte);

// Records the monitor of the sink "hoerer" as a listener hears the sink,
// without setting a pace of its own: every sample is stamped with the
// moment it left the sink, on the steady clock, from the server's own
// timeline rather than from the moment it arrived here.
//
// On PipeWire a capture stream of its own API, asking for the cycle the
// program asks for (256/48000, never less: a recorder asking for a shorter
// one would run the whole graph faster than the program alone would);
// each buffer is stamped with the time of its graph cycle. On PulseAudio
// a recording in fragments of 20 ms, each stamped on the sink's timeline
// (the stream's time, which the server reports as the sample leaving the
// sink, interpolated to the moment the fragment is read).
class mithoerer {
public:
    explicit mithoerer(const tonserver& server);
    ~mithoerer();
    mithoerer(const mithoerer&) = delete;
    mithoerer& operator=(const mithoerer&) = delete;

    // The monitor delivers steadily only after a while; until then its
    // timing is not to be trusted.
    bool laeuft() const;

    // When the first sample louder than `schwelle` after `ab` left the sink.
    bool erster_klang(uhr::time_point ab, double schwelle, uhr::time_point& wann) const;

    // The sound that left the sink from `ab` on, and when each sample left.
    struct ausschnitt {
        klanganalyse::signal klang;
        std::vector<uhr::time_point> zeiten;
    };
    ausschnitt ab(uhr::time_point ab) const;

    void vergessen();

    // How it records, and how often and how far the stamps of its blocks
    // strayed from one straight timeline over the run: the stamping's own
    // error, or a jump of the server's timeline.
    std::string beschreibung() const;

    struct block {
        uhr::time_point anfang;  // when its first sample left the sink
        std::vector<float> proben;
    };
    // For the back-ends: a block of samples and when its first one left
    // the sink; `position` counts the stream's samples from its start. A
    // block stamped before the end of those taken already replaces them
    // from its stamp on (the sink rewound and rendered them again).
    void aufnehmen(block b, uint64_t position);
    void rate_setzen(int rate) { rate_ = rate; }

    struct backend;

private:
    std::unique_ptr<backend> backend_;
    std::atomic<int> rate_{0};
    std::atomic<uint64_t> bloecke_{0};
    std::atomic<uint64_t> proben_gesamt_{0};
    mutable std::mutex mutex_;
    std::vector<block> bloecke_liste_;
    // Where the last block put the stream's first sample, and how often
    // (and how far, in ms) a block's stamp moved off that timeline.
    uhr::time_point bezug_{};
    bool bezug_da_ = false;
    std::vector<double> spruenge_;  // ms, those over 0.5
    double groesster_sprung_ = 0;
};
