// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace kompas {

constexpr uint32_t note_on_kanal_1 = 0x90;
constexpr uint32_t anschlag = 127;

// Only keys 0 to 127 make a well-formed message; a larger value would put a
// status byte where a data byte belongs.
constexpr bool gueltige_taste(int32_t taste) {
    return taste >= 0 && taste <= 127;
}

constexpr uint32_t note_start(int32_t taste) {
    return note_on_kanal_1 | (static_cast<uint32_t>(taste) & 0xFF) << 8 | anschlag << 16;
}

// A note end is a note-on with velocity 0, as every synthesizer understands it.
constexpr uint32_t note_ende(int32_t taste) {
    return note_on_kanal_1 | (static_cast<uint32_t>(taste) & 0xFF) << 8;
}

}  // namespace kompas
