// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

// Where the fragments of a recording of a sink's monitor left the sink,
// from the server's timing reports, each of which tells when the stream's
// first sample left it. A single report strays by a millisecond or more now
// and then (the sink's estimate of its own latency), for two to four
// reports in a row; a rewind of the sink (to mix a stream in at once as it
// starts or uncorks) moves every report after it, as the monitor passes
// that part of the sink's timeline on again. So each fragment is placed by
// the median of the first nine reports taken after the server passed it
// on: reports from before a rewind would place the fragments after it off
// by the rewind. A fragment passed on just before a rewind is placed by
// the reports after it; on the bench's sink such a fragment holds the
// silence before a stream starts.
template <class fragment>
class berichtsmedian {
public:
    using zeitpunkt = std::chrono::steady_clock::time_point;

    // The server passed `f` on, before the next report.
    void weitergegeben(fragment f) { wartend_.emplace_back(std::move(f), berichte_.size()); }

    // A report: the stream's first sample left the sink at `anfang`. Calls
    // `platzieren(fragment, anfang)` for each fragment it completes.
    template <class platzierer>
    void bericht(zeitpunkt anfang, platzierer platzieren) {
        berichte_.push_back(anfang);
        while (!wartend_.empty() && berichte_.size() >= wartend_.front().second + anzahl) {
            const auto ab =
                berichte_.begin() + static_cast<std::ptrdiff_t>(wartend_.front().second);
            std::vector<zeitpunkt> reihe(ab, ab + anzahl);
            std::nth_element(reihe.begin(), reihe.begin() + anzahl / 2, reihe.end());
            platzieren(std::move(wartend_.front().first), reihe[anzahl / 2]);
            wartend_.pop_front();
        }
        if (wartend_.empty()) {
            berichte_.clear();
        }
    }

    // Fragments wait for their reports.
    bool wartet() const { return !wartend_.empty(); }

private:
    static constexpr size_t anzahl = 9;
    std::deque<std::pair<fragment, size_t>> wartend_;  // each with its first report
    std::vector<zeitpunkt> berichte_;
};
