// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/warten.h"

#include <chrono>
#include <thread>

namespace kompas {

int64_t steady_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void blockierend_warten(int64_t millisekunden) {
    if (millisekunden <= 0) {
        return;
    }
    using uhr = std::chrono::steady_clock;
    // An absolute deadline: a sleep woken early by a signal sleeps on to it.
    const auto ziel = uhr::now() + std::chrono::milliseconds(millisekunden);
    while (uhr::now() < ziel) {
        std::this_thread::sleep_until(ziel);
    }
}

}  // namespace kompas
