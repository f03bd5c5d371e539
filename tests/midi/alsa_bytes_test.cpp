// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "midi/midi_nachricht.h"
#include "os/linux/alsa_ausgaenge.h"

// What a system MIDI port receives for each message: the bytes in the order
// of the wire, status first.

namespace {

using bytes = std::vector<unsigned char>;

TEST(alsa_bytes, note_messages_go_out_as_status_key_velocity) {
    EXPECT_EQ(kompas::alsa_ausgaenge::bytes(kompas::note_start(60)), (bytes{0x90, 0x3C, 0x7F}));
    EXPECT_EQ(kompas::alsa_ausgaenge::bytes(kompas::note_ende(60)), (bytes{0x90, 0x3C, 0x00}));
    EXPECT_EQ(kompas::alsa_ausgaenge::bytes(kompas::note_start(0)), (bytes{0x90, 0x00, 0x7F}));
    EXPECT_EQ(kompas::alsa_ausgaenge::bytes(kompas::note_start(127)), (bytes{0x90, 0x7F, 0x7F}));
    // Other channel messages keep their bytes; the fourth byte never goes out.
    EXPECT_EQ(kompas::alsa_ausgaenge::bytes(0xFF4045B0u), (bytes{0xB0, 0x45, 0x40}));
    EXPECT_EQ(kompas::alsa_ausgaenge::bytes(0x00400B85u), (bytes{0x85, 0x0B, 0x40}));
}

TEST(alsa_bytes, program_change_and_channel_pressure_carry_one_data_byte) {
    EXPECT_EQ(kompas::alsa_ausgaenge::bytes(0x000005C0u), (bytes{0xC0, 0x05}));
    EXPECT_EQ(kompas::alsa_ausgaenge::bytes(0x00003FD3u), (bytes{0xD3, 0x3F}));
}

}  // namespace
