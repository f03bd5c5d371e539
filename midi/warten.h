// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace kompas {

// Now on the steady clock, in nanoseconds since its epoch.
int64_t steady_ns();

// Blocks the calling thread for the given time, measured on the steady clock.
void blockierend_warten(int64_t millisekunden);

}  // namespace kompas
