// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

// Semitone offsets above the root, read as one running list: three for each
// of the four triads, then four for each of the seven seventh chords.
constexpr std::array<int32_t, 40> akkordtabelle = {
    0, 4, 7,      // Dur
    0, 3, 7,      // Moll
    0, 4, 8,      // Übermäßig
    0, 3, 6,      // Vermindert
    0, 4, 7, 10,  // Dominantsept
    0, 3, 7, 10,  // Moll m. kl. 7
    0, 4, 7, 11,  // Dur m. gr. 7
    0, 3, 6, 10,  // Halbverminderter
    0, 3, 6, 9,   // Vollverminderter
    0, 4, 8, 11,  // Überm. Septakk.
    0, 3, 7, 11,  // Moll m. gr. 7
};

namespace kompas {

constexpr int32_t anzahl_akkordtypen = 11;
constexpr int32_t anzahl_dreiklaenge = 4;

constexpr int32_t akkordgroesse(int32_t akkordtyp) {
    return akkordtyp < anzahl_dreiklaenge ? 3 : 4;
}

}  // namespace kompas
