// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ctime>

namespace kompas {

// The exercises draw from the C library's generator, seeded from the clock in
// whole seconds at every new draw, so presses within one second repeat.
void zufall_saeen();
// A random value from 0 to n - 1: the remainder of one rand() value.
int zufallszahl(int n);
// The play mode to use now: "Gemischt" (3) becomes 0, 1 or 2 at random.
int spielart_fuer_jetzt(int gewaehlt);

// For tests: the clock that seeds the generator; nullptr restores time().
using uhr_funktion = std::time_t (*)();
void uhr_setzen(uhr_funktion uhr);

}  // namespace kompas
