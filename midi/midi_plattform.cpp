// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/midi_plattform.h"

#include "midi/echte_plattform.h"

namespace kompas {

namespace {
// Null until a test calls plattform_setzen; from then on each new phrase uses that platform, until
// nullptr restores the real one.
midi_plattform* gesetzte_plattform = nullptr;
}

midi_plattform& plattform() {
    return gesetzte_plattform ? *gesetzte_plattform : echte_plattform();
}

void plattform_setzen(midi_plattform* andere) {
    gesetzte_plattform = andere;
}

}  // namespace kompas
