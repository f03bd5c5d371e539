// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/zufall.h"

#include <cstdlib>

namespace kompas {

namespace {

std::time_t systemzeit() {
    return std::time(nullptr);
}

uhr_funktion aktuelle_uhr = systemzeit;

constexpr int gemischt = 3;

}  // namespace

void zufall_saeen() {
    std::srand(static_cast<unsigned>(aktuelle_uhr()));
}

int zufallszahl(int n) {
    // n must be positive, since zero would divide by zero; for example, rand() 17 with n 3 gives
    // 2.
    return std::rand() % n;
}

int spielart_fuer_jetzt(int gewaehlt) {
    return gewaehlt == gemischt ? zufallszahl(3) : gewaehlt;
}

void uhr_setzen(uhr_funktion uhr) {
    // Null falls back to systemzeit, so zufall_saeen never calls a null clock.
    aktuelle_uhr = uhr ? uhr : systemzeit;
}

}  // namespace kompas
