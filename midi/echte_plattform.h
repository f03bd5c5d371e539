// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "midi/midi_plattform.h"

namespace kompas {

// The system's own platform, one back-end per operating system (chosen by
// the build). Device -1 is the default route, 0, 1, 2 ... the system's MIDI
// output ports.
midi_plattform& echte_plattform();

}  // namespace kompas
