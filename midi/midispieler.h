// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "midi/ton.h"

// Turns notes into timed MIDI messages on the port named by `midigeraet`.
// Every operation opens the port, sends and waits, ends every note it started,
// closes the port and only then returns.
class midispieler {
public:
    midispieler() = default;

    void setze_zeiteinheit(int32_t millisekunden) { zeiteinheit = millisekunden; }

    void spiele_ton(ton t);
    // Each note on its own, one after another, each with its own port opening.
    void spiele_einzeln(const tonfolge& folge);
    // All notes start together, are held for the first note's duration and end together.
    void spiele_gleichzeitig(const tonfolge& folge);
    // Starts from first to last note, each held until the phrase ends.
    void spiele_aufsteigend(const tonfolge& folge);
    // Starts from last to first note, each held until the phrase ends.
    void spiele_absteigend(const tonfolge& folge);

    // Builds chord `akkordtyp` of the chord table on `grundton`, raises its
    // `umkehrung` lowest notes an octave and plays it: `spielart` 0 ascending,
    // 1 descending, 2 together; any other value plays nothing.
    void spiele_akkord(int32_t grundton, int32_t dauer, int32_t akkordtyp, int32_t umkehrung,
                       int32_t spielart);

private:
    enum class reihenfolge { vorwaerts, rueckwaerts };
    void nacheinander(const tonfolge& folge, reihenfolge starts);

    int32_t zeiteinheit = 10;  // milliseconds per duration unit
};
