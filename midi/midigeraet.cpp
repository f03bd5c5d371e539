// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/midigeraet.h"

int32_t midigeraet = -1;
