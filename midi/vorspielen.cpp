// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/vorspielen.h"

namespace kompas {

// Modes 0 to 2 are exactly what spielart_fuer_jetzt returns, so a mixed choice (3) must be
// resolved first; passed through, it plays nothing.
void vorspielen(midispieler& spieler, const tonfolge& folge, int32_t spielart) {
    switch (spielart) {
        case 0:
            spieler.spiele_aufsteigend(folge);
            break;
        case 1:
            spieler.spiele_absteigend(folge);
            break;
        case 2:
            spieler.spiele_gleichzeitig(folge);
            break;
        default:
            break;
    }
}

}  // namespace kompas
