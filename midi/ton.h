// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

// One note: MIDI key number and duration in player time units.
struct ton {
    int32_t tonhoehe;
    int32_t dauer;
};

// Notes in the order in which the caller appended them; never sorted.
using tonfolge = std::vector<ton>;
