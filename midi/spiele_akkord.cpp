// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/akkordtabelle.h"
#include "midi/midispieler.h"
#include "midi/vorspielen.h"

namespace {

// Chord `akkordtyp` on `grundton`, its `umkehrung` lowest notes raised an
// octave. The raised notes keep their places at the front.
tonfolge baue_akkord(int32_t grundton, int32_t dauer, int32_t akkordtyp, int32_t umkehrung) {
    int32_t anfang = 0;
    for (int32_t typ = 0; typ < akkordtyp; ++typ) {
        anfang += kompas::akkordgroesse(typ);
    }
    const int32_t groesse = kompas::akkordgroesse(akkordtyp);
    tonfolge akkord;
    for (int32_t i = 0; i < groesse; ++i) {
        // Widened so that no root near the end of the integer range overflows.
        int64_t taste = static_cast<int64_t>(grundton) + akkordtabelle[anfang + i];
        if (i < umkehrung) {
            taste += 12;
        }
        // A key beyond the MIDI range stays a rest; the player never sends it.
        const bool spielbar = taste >= 0 && taste <= 127;
        akkord.push_back({spielbar ? static_cast<int32_t>(taste) : -1, dauer});
    }
    return akkord;
}

}  // namespace

void midispieler::spiele_akkord(int32_t grundton, int32_t dauer, int32_t akkordtyp,
                                int32_t umkehrung, int32_t spielart) {
    if (akkordtyp < 0 || akkordtyp >= kompas::anzahl_akkordtypen) {
        return;
    }
    kompas::vorspielen(*this, baue_akkord(grundton, dauer, akkordtyp, umkehrung), spielart);
}
