#pragma once

#include "midi/midi_plattform.h"

namespace kompas {

// Device -1: the built-in synthesizer, created on its first opening and kept
// until the program ends. 0, 1, 2 ...: the system's MIDI output ports.
midi_plattform& echte_plattform();

class eingebauter_synthesizer;
// The built-in synthesizer of the real platform (for measurements).
eingebauter_synthesizer& eingebauter_synth();

}  // namespace kompas
