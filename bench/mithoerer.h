// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <pulse/simple.h>

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using uhr = std::chrono::steady_clock;

inline double median(std::vector<double> werte) {
    std::sort(werte.begin(), werte.end());
    return werte.empty() ? 0 : werte[werte.size() / 2];
}

// Records the sink's monitor as a listener hears the sink: every block of
// samples is stamped with the moment it arrived here, its last sample then,
// the others before it by their distance. So a figure counts every wait
// between the program and the sink's output, and errs late by at most one
// block of the recording (2.9 ms), never early.
class mithoerer {
public:
    explicit mithoerer(const std::string& server) {
        const pa_sample_spec art{PA_SAMPLE_S16LE, rate, 1};
        pa_buffer_attr puffer;
        puffer.maxlength = static_cast<uint32_t>(-1);
        puffer.tlength = puffer.prebuf = puffer.minreq = static_cast<uint32_t>(-1);
        puffer.fragsize = block * 2;
        int fehler = 0;
        // PipeWire's pulse layer delivers a recording in fragments of at
        // least 256 frames at 48 kHz and runs the whole graph at the pace of
        // its smallest fragment: the ear must not set the pace the program's
        // stream would have on a desktop where nobody records. It takes this
        // from the recording's own properties (PULSE_PROP), only for it.
        setenv("PULSE_PROP", "pulse.min.frag=128/44100 pulse.min.quantum=128/44100", 1);
        strom_ = pa_simple_new(server.c_str(), "bench", PA_STREAM_RECORD, "hoerer.monitor",
                               "messen", &art, nullptr, &puffer, &fehler);
        unsetenv("PULSE_PROP");
        if (strom_) {
            faden_ = std::thread([this] { lauschen(); });
        }
    }
    ~mithoerer() {
        aus_ = true;
        if (faden_.joinable()) {
            faden_.join();
        }
        if (strom_) {
            pa_simple_free(strom_);
        }
    }
    // The monitor delivers steadily only after a while; until then its
    // timing is not to be trusted.
    bool laeuft() const { return strom_ && bloecke_ > 700; }

    // When the first sample louder than `schwelle` after `ab` was taken.
    bool erster_klang(uhr::time_point ab, double schwelle, uhr::time_point& wann) {
        std::lock_guard<std::mutex> sperre(mutex_);
        for (size_t i = 0; i < proben_.size(); ++i) {
            if (zeiten_[i] >= ab && std::abs(proben_[i]) > schwelle) {
                wann = zeiten_[i];
                return true;
            }
        }
        return false;
    }
    void vergessen() {
        std::lock_guard<std::mutex> sperre(mutex_);
        proben_.clear();
        zeiten_.clear();
    }

private:
    static constexpr uint32_t rate = 44100;
    static constexpr uint32_t block = 128;

    void lauschen() {
        int16_t daten[block];
        while (!aus_) {
            int fehler = 0;
            if (pa_simple_read(strom_, daten, sizeof daten, &fehler) < 0) {
                return;
            }
            const auto letzte = uhr::now();
            std::lock_guard<std::mutex> sperre(mutex_);
            for (uint32_t i = 0; i < block; ++i) {
                const auto vor = std::chrono::microseconds((block - 1 - i) * 1'000'000LL / rate);
                proben_.push_back(daten[i] / 32768.0f);
                zeiten_.push_back(letzte - vor);
            }
            ++bloecke_;
        }
    }

    pa_simple* strom_ = nullptr;
    std::thread faden_;
    std::atomic<bool> aus_{false};
    std::atomic<int> bloecke_{0};
    std::mutex mutex_;
    std::vector<float> proben_;
    std::vector<uhr::time_point> zeiten_;
};
