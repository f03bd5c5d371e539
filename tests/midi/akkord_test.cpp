// SPDX-License-Identifier: GPL-3.0-or-later
#include <climits>

#include "midi/midispieler.h"
#include "tests/midi/aufnahme.h"

namespace {

class akkord_test : public mit_aufnahme {
protected:
    // The keys started, in the order they were started.
    std::vector<int> gestartet() const {
        std::vector<int> tasten;
        for (const auto& e : aufnahme.ereignisse()) {
            // Only sends with a non-zero third byte count as starts. For example, note_start(60)
            // is 0x7F3C90: shifting right by 16 gives 0x7F, and bits 8 to 15 give key 0x3C = 60.
            // note_ende(60) has a zero velocity byte and is skipped.
            if (e.was == kompas::ereignis::art::senden && (e.nachricht >> 16) != 0) {
                tasten.push_back(static_cast<int>((e.nachricht >> 8) & 0xFF));
            }
        }
        return tasten;
    }
    std::vector<int> spiele(int grundton, int typ, int umkehrung, int spielart) {
        // The recording is cleared first, so the returned keys and any protocol or timing read
        // afterwards cover this one chord only.
        aufnahme.leeren();
        spieler.spiele_akkord(grundton, 100, typ, umkehrung, spielart);
        return gestartet();
    }

    midispieler spieler;
};

using tasten = std::vector<int>;

TEST_F(akkord_test, every_chord_type_in_root_position_on_c) {
    // Spelled out on middle C: C E G, C Eb G, C E G#, C Eb Gb, C E G Bb, ...
    const tasten erwartet[] = {
        {60, 64, 67},     {60, 63, 67},     {60, 64, 68},     {60, 63, 66},
        {60, 64, 67, 70}, {60, 63, 67, 70}, {60, 64, 67, 71}, {60, 63, 66, 70},
        {60, 63, 66, 69}, {60, 64, 68, 71}, {60, 63, 67, 71},
    };
    for (int typ = 0; typ < 11; ++typ) {
        EXPECT_EQ(spiele(60, typ, 0, 0), erwartet[typ]) << "type " << typ;
        // In root position, mode 0 (note by note) and mode 2 (all at once) start the keys in the
        // same order.
        EXPECT_EQ(spiele(60, typ, 0, 2), erwartet[typ]) << "type " << typ;
    }
}

TEST_F(akkord_test, inverted_notes_are_raised_and_keep_their_place_in_front) {
    // Inversion 1 raises the first note of C E G by 12 (60 to 72) but keeps it first. Mode 1 plays
    // the same keys in reverse order: 67, 64, 72.
    EXPECT_EQ(spiele(60, 0, 1, 0), (tasten{72, 64, 67}));
    EXPECT_EQ(spiele(60, 0, 1, 1), (tasten{67, 64, 72}));
    // Type 4 on 50 gives 50 54 57 60. Inversion 3 raises the first three notes to 62 66 69 and
    // leaves 60 last.
    EXPECT_EQ(spiele(50, 4, 3, 0), (tasten{62, 66, 69, 60}));
    EXPECT_EQ(spiele(57, 1, 2, 0), (tasten{69, 72, 64}));
    EXPECT_EQ(spiele(60, 2, 1, 0), (tasten{72, 64, 68}));
    EXPECT_EQ(spiele(60, 0, -1, 0), (tasten{60, 64, 67}));
    // A triad in "third inversion" is the same chord an octave higher.
    EXPECT_EQ(spiele(60, 1, 3, 0), (tasten{72, 75, 79}));
}

TEST_F(akkord_test, the_highest_chord_the_exercise_can_draw) {
    // Root 69, "Überm. Septakk." in third inversion: its third note is raised to 89.
    EXPECT_EQ(spiele(69, 9, 3, 0), (tasten{81, 85, 89, 80}));
}

TEST_F(akkord_test, a_triad_note_by_note_takes_four_durations_and_a_seventh_chord_five) {
    spiele(60, 0, 0, 0);
    // In mode 0, each of the three starts is followed by a 1000 ms wait, and one more wait follows
    // before the releases: 4 s in all. Four notes take 5 s.
    EXPECT_EQ(aufnahme.protokoll(),
              (std::vector<std::string>{"open -1", "on 60", "wait 1000", "on 64", "wait 1000",
                                        "on 67", "wait 1000", "wait 1000", "off 60", "off 64",
                                        "off 67", "close"}));
    EXPECT_EQ(aufnahme.jetzt_us(), 4'000'000);
    spiele(60, 4, 0, 1);
    EXPECT_EQ(aufnahme.jetzt_us() - aufnahme.ereignisse().front().zeit_us, 5'000'000);
    spiele(60, 6, 2, 2);
    // Type 6 on 60 is 60 64 67 71. Inversion 2 raises 60 and 64 to 72 and 76. Mode 2 starts all
    // four keys, then waits once.
    EXPECT_EQ(aufnahme.protokoll(),
              (std::vector<std::string>{"open -1", "on 72", "on 76", "on 67", "on 71", "wait 1000",
                                        "off 72", "off 76", "off 67", "off 71", "close"}));
}

TEST_F(akkord_test, a_play_mode_other_than_0_1_2_plays_nothing) {
    for (int spielart : {3, -1, 4, INT_MAX, INT_MIN}) {
        spiele(60, 0, 0, spielart);
        // Nothing at all is recorded, not even the open and close of the port.
        EXPECT_TRUE(aufnahme.ereignisse().empty()) << "mode " << spielart;
    }
}

TEST_F(akkord_test, a_chord_type_outside_the_table_plays_nothing) {
    for (int typ : {-1, 11, 40, INT_MAX, INT_MIN}) {
        spiele(60, typ, 0, 0);
        EXPECT_TRUE(aufnahme.ereignisse().empty()) << "type " << typ;
    }
}

TEST_F(akkord_test, an_inversion_beyond_the_chord_raises_every_note_once) {
    EXPECT_EQ(spiele(60, 0, 4, 0), (tasten{72, 76, 79}));
    EXPECT_EQ(spiele(60, 4, 4, 0), (tasten{72, 76, 79, 82}));
    // The inversion is limited to the chord size: INT_MAX raises all four notes of 60 63 67 71
    // once, and INT_MIN raises none.
    EXPECT_EQ(spiele(60, 10, INT_MAX, 2), (tasten{72, 75, 79, 83}));
    EXPECT_EQ(spiele(60, 10, INT_MIN, 2), (tasten{60, 63, 67, 71}));
}

TEST_F(akkord_test, roots_that_push_notes_beyond_the_midi_range_leave_those_notes_out) {
    // 121 + 7 = 128 lies outside 0 to 127 and is dropped. With root -4, the root itself is dropped
    // and 0 and 3 are kept.
    EXPECT_EQ(spiele(121, 0, 0, 0), (tasten{121, 125}));
    EXPECT_EQ(spiele(-4, 0, 0, 2), (tasten{0, 3}));
    EXPECT_EQ(spiele(INT_MAX, 4, 3, 0), (tasten{}));
    EXPECT_EQ(spiele(INT_MIN, 4, 3, 0), (tasten{}));
    // The rhythm of the chord stays: four starts' worth of waits.
    spiele(INT_MAX, 4, 0, 0);
    // No key is playable, yet the note-by-note seventh chord still waits its full 5 s.
    EXPECT_EQ(aufnahme.jetzt_us() - aufnahme.ereignisse().front().zeit_us, 5'000'000);
}

}  // namespace
