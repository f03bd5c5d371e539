// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "midi/midispieler.h"

namespace kompas {

// Plays a sequence in a play mode: 0 ascending, 1 descending, 2 together;
// any other mode plays nothing.
void vorspielen(midispieler& spieler, const tonfolge& folge, int32_t spielart);

}  // namespace kompas
