// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// The MIDI output device of the whole process: -1 is the default route (the
// built-in synthesizer), 0, 1, 2 ... the system's output ports in the order in
// which the device selection lists them. Read by every phrase when it opens
// its port; not saved between runs.
extern int32_t midigeraet;
