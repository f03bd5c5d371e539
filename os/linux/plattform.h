// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include "midi/midi_plattform.h"
#include "piano/eingebauter_synthesizer.h"

namespace kompas {

// A platform of this system whose built-in piano goes its sound's ways as
// given (the real one goes the default ways).
std::unique_ptr<midi_plattform> linux_plattform(ausgabewege wege);

}  // namespace kompas
