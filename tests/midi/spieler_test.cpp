// SPDX-License-Identifier: GPL-3.0-or-later
#include <climits>
#include <random>

#include "midi/midispieler.h"
#include "midi/vorspielen.h"
#include "tests/midi/aufnahme.h"

namespace {

using kompas::ereignis;

// Every test gets a fresh player on the two-port recording platform of mit_aufnahme; with the
// default time unit a duration counts ten milliseconds, so {60, 100} waits 1000.
class spieler_test : public mit_aufnahme {
protected:
    midispieler spieler;
};

// 0x007F3C90 reads from the low byte up: 0x90 note-on on channel 1, key 0x3C = 60, velocity 0x7F =
// 127; the end is the same message with velocity 0, and the wait is 100 × 10 = 1000.
TEST_F(spieler_test, note_start_and_end_are_note_on_messages_on_channel_1) {
    spieler.spiele_ton({60, 100});
    const auto& e = aufnahme.ereignisse();
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(e[0].was, ereignis::art::oeffnen);
    EXPECT_EQ(e[0].geraet, -1);
    EXPECT_EQ(e[1].nachricht, 0x007F3C90u);
    EXPECT_EQ(e[2].millisekunden, 1000);
    EXPECT_EQ(e[3].nachricht, 0x00003C90u);
    EXPECT_EQ(e[4].was, ereignis::art::schliessen);
}

TEST_F(spieler_test, ascending_starts_low_to_high_and_holds_every_note_to_the_end) {
    spieler.spiele_aufsteigend({{50, 100}, {57, 100}});
    EXPECT_EQ(aufnahme.protokoll(), (zeilen{"open -1", "on 50", "wait 1000", "on 57", "wait 1000",
                                            "wait 1000", "off 50", "off 57", "close"}));
    const auto& e = aufnahme.ereignisse();
    // Key 50 is 0x32 and key 57 is 0x39 in the second byte.
    EXPECT_EQ(e[1].nachricht, 0x007F3290u);
    EXPECT_EQ(e[3].nachricht, 0x007F3990u);
    EXPECT_EQ(e[6].nachricht, 0x00003290u);
    EXPECT_EQ(e[7].nachricht, 0x00003990u);
    // The lower note sounds three seconds, the upper two.
    EXPECT_EQ(e[6].zeit_us - e[1].zeit_us, 3'000'000);
    EXPECT_EQ(e[7].zeit_us - e[3].zeit_us, 2'000'000);
}

// Descending plays 67 first and waits its 70 × 10 = 700, then 60 with 300; the closing wait of 300
// comes from 60, the sequence's first note, as the closing 0 in the negative-duration test comes
// from its first note too.
TEST_F(spieler_test, descending_starts_from_the_last_note_and_ends_in_sequence_order) {
    spieler.spiele_absteigend({{60, 30}, {67, 70}});
    EXPECT_EQ(aufnahme.protokoll(), (zeilen{"open -1", "on 67", "wait 700", "on 60", "wait 300",
                                            "wait 300", "off 60", "off 67", "close"}));
}

// Only the first note's duration is waited, 100 × 10 = 1000; the 50 and 20 of the others never
// appear.
TEST_F(spieler_test, together_starts_back_to_back_and_waits_once_for_the_first_note) {
    spieler.spiele_gleichzeitig({{60, 100}, {64, 50}, {67, 20}});
    EXPECT_EQ(aufnahme.protokoll(), (zeilen{"open -1", "on 60", "on 64", "on 67", "wait 1000",
                                            "off 60", "off 64", "off 67", "close"}));
}

// One wait is the note's own, the other the closing hold, so one note of 100 sounds 2000 ms either
// way.
TEST_F(spieler_test, a_single_note_ascending_or_descending_sounds_two_waits) {
    const zeilen zwei_sekunden{"open -1", "on 60", "wait 1000", "wait 1000", "off 60", "close"};
    spieler.spiele_aufsteigend({{60, 100}});
    EXPECT_EQ(aufnahme.protokoll(), zwei_sekunden);
    aufnahme.leeren();
    spieler.spiele_absteigend({{60, 100}});
    EXPECT_EQ(aufnahme.protokoll(), zwei_sekunden);
}

// A repeated key is not merged: two starts need two ends, which is also what phrasenfehler counts
// per key.
TEST_F(spieler_test, a_unison_is_started_and_ended_twice) {
    spieler.spiele_aufsteigend({{62, 100}, {62, 100}});
    EXPECT_EQ(aufnahme.noten(), (zeilen{"on 62", "on 62", "off 62", "off 62"}));
    aufnahme.leeren();
    spieler.spiele_gleichzeitig({{62, 100}, {62, 100}});
    EXPECT_EQ(aufnahme.noten(), (zeilen{"on 62", "on 62", "off 62", "off 62"}));
}

// With unit 0 every product is 0; with zero durations the recording clock never moves, which
// jetzt_us() equal to 0 confirms.
TEST_F(spieler_test, zero_time_unit_or_zero_durations_make_every_wait_zero) {
    spieler.setze_zeiteinheit(0);
    spieler.spiele_aufsteigend({{60, 100}, {64, 100}});
    EXPECT_EQ(aufnahme.protokoll(), (zeilen{"open -1", "on 60", "wait 0", "on 64", "wait 0",
                                            "wait 0", "off 60", "off 64", "close"}));
    aufnahme.leeren();
    midispieler standard;
    standard.spiele_absteigend({{60, 0}, {64, 0}});
    EXPECT_EQ(aufnahme.jetzt_us(), 0);
    EXPECT_EQ(aufnahme.noten(), (zeilen{"on 64", "on 60", "off 60", "off 64"}));
}

// The wait is duration times unit: 7 × 3 = 21.
TEST_F(spieler_test, the_time_unit_scales_every_wait) {
    spieler.setze_zeiteinheit(3);
    spieler.spiele_ton({60, 7});
    EXPECT_EQ(aufnahme.protokoll(), (zeilen{"open -1", "on 60", "wait 21", "off 60", "close"}));
}

TEST_F(spieler_test, single_notes_each_open_and_close_their_own_port) {
    spieler.spiele_einzeln({{60, 10}, {64, 20}});
    EXPECT_EQ(aufnahme.protokoll(), (zeilen{"open -1", "on 60", "wait 100", "off 60", "close",
                                            "open -1", "on 64", "wait 200", "off 64", "close"}));
}

// The single note yields five events (open, on, wait, off, close), so e[5] is the second phrase's
// opening, made after midigeraet changed to 0.
TEST_F(spieler_test, the_port_is_the_device_number_at_the_moment_of_playing) {
    midigeraet = 1;
    spieler.spiele_ton({60, 1});
    midigeraet = 0;
    spieler.spiele_gleichzeitig({{60, 1}});
    const auto& e = aufnahme.ereignisse();
    EXPECT_EQ(e.front().geraet, 1);
    EXPECT_EQ(e[5].geraet, 0);
}

// When opening fails, each phrase gives one failed open and one line on standard output, and sends
// and waits nothing.
TEST_F(spieler_test, a_port_that_fails_to_open_gives_one_error_line_per_phrase_and_no_sound) {
    aufnahme.oeffnen_scheitert(true);
    const std::string fehler = "out Error opening the default MIDI Out device!\r\n";
    const tonfolge zwei{{60, 100}, {67, 100}};
    spieler.spiele_ton({60, 100});
    spieler.spiele_gleichzeitig(zwei);
    spieler.spiele_aufsteigend(zwei);
    spieler.spiele_absteigend(zwei);
    const zeilen einmal{"open -1 failed", fehler};
    zeilen erwartet;
    for (int i = 0; i < 4; ++i) {
        erwartet.insert(erwartet.end(), einmal.begin(), einmal.end());
    }
    EXPECT_EQ(aufnahme.protokoll(), erwartet);

    // Single notes fail one by one, and every note is tried.
    aufnahme.leeren();
    spieler.spiele_einzeln(zwei);
    EXPECT_EQ(aufnahme.protokoll(), (zeilen{"open -1 failed", fehler, "open -1 failed", fehler}));
}

// Only ports 0 and 1 exist on the recording platform, so device 9 cannot open.
TEST_F(spieler_test, a_device_that_is_not_there_fails_with_the_same_line) {
    midigeraet = 9;
    spieler.spiele_ton({60, 100});
    EXPECT_EQ(aufnahme.protokoll(),
              (zeilen{"open 9 failed", "out Error opening the default MIDI Out device!\r\n"}));
}

// With no notes no port is opened, so not even an opening or an error line is recorded.
TEST_F(spieler_test, an_empty_sequence_opens_nothing_and_sends_nothing) {
    spieler.spiele_einzeln({});
    spieler.spiele_gleichzeitig({});
    spieler.spiele_aufsteigend({});
    spieler.spiele_absteigend({});
    EXPECT_TRUE(aufnahme.ereignisse().empty());
}

// Duration −5 is clamped to a wait of 0, and the closing wait is 0 as well because it follows 60,
// the first note.
TEST_F(spieler_test, negative_durations_or_time_units_wait_nothing) {
    spieler.spiele_aufsteigend({{60, -5}, {64, 10}});
    EXPECT_EQ(aufnahme.protokoll(), (zeilen{"open -1", "on 60", "wait 0", "on 64", "wait 100",
                                            "wait 0", "off 60", "off 64", "close"}));
    aufnahme.leeren();
    spieler.setze_zeiteinheit(-10);
    spieler.spiele_gleichzeitig({{60, 100}});
    EXPECT_EQ(aufnahme.protokoll(), (zeilen{"open -1", "on 60", "wait 0", "off 60", "close"}));
}

// INT32_MAX × INT32_MAX is about 4.6 × 10^18, which fits in int64_t but not in a 32-bit product; a
// negative unit again gives 0.
TEST_F(spieler_test, the_longest_wait_is_computed_without_overflow) {
    spieler.setze_zeiteinheit(INT32_MAX);
    spieler.spiele_ton({60, INT32_MAX});
    const auto& e = aufnahme.ereignisse();
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(e[2].millisekunden, static_cast<int64_t>(INT32_MAX) * INT32_MAX);
    aufnahme.leeren();
    spieler.setze_zeiteinheit(INT32_MIN);
    spieler.spiele_ton({60, INT32_MAX});
    EXPECT_EQ(aufnahme.ereignisse()[2].millisekunden, 0);
}

// Keys −1, 128, 316 and INT32_MIN keep their 10 × 10 = 100 ms wait but send nothing: one wait
// before 60, one for 60, three for the rests and the closing hold make six.
TEST_F(spieler_test, keys_outside_the_midi_range_are_left_out_as_rests) {
    spieler.spiele_aufsteigend({{-1, 10}, {60, 10}, {128, 10}, {316, 10}, {INT32_MIN, 10}});
    EXPECT_EQ(aufnahme.protokoll(),
              (zeilen{"open -1", "wait 100", "on 60", "wait 100", "wait 100", "wait 100",
                      "wait 100", "wait 100", "off 60", "close"}));
    aufnahme.leeren();
    spieler.spiele_ton({128, 10});
    EXPECT_TRUE(aufnahme.noten().empty());
    // The extremes of the key range are sent as they are.
    aufnahme.leeren();
    // Keys 0 and 127 are the bounds that still sound.
    spieler.spiele_gleichzeitig({{0, 1}, {127, 1}});
    EXPECT_EQ(aufnahme.noten(), (zeilen{"on 0", "on 127", "off 0", "off 127"}));
}

// Whatever the notes, every operation ends what it starts, sends nothing but
// well-formed note messages and closes its port.
TEST_F(spieler_test, every_phrase_ends_every_note_it_started) {
    // A fixed seed makes the 300 rounds the same on every run; the ranges reach keys outside
    // 0..127, negative and zero durations, and empty sequences.
    std::mt19937 zufall(4711);
    std::uniform_int_distribution<int32_t> taste(-20, 150), dauer(-3, 5), anzahl(0, 6);
    for (int runde = 0; runde < 300; ++runde) {
        tonfolge folge;
        for (int n = anzahl(zufall); n > 0; --n) {
            folge.push_back({taste(zufall), dauer(zufall)});
        }
        // Cleared each round so that phrasenfehler judges this round's events alone.
        aufnahme.leeren();
        const int art = runde % 5;  // 0 to 2 the play modes, then single notes, one note
        if (art < 3) {
            kompas::vorspielen(spieler, folge, art);
        } else if (art == 3) {
            spieler.spiele_einzeln(folge);
        } else if (!folge.empty()) {
            spieler.spiele_ton(folge.front());
        }
        // ASSERT stops at the first broken round and names it, so the seed and round number
        // reproduce it.
        ASSERT_EQ(phrasenfehler(aufnahme), "") << "round " << runde;
    }
}

}  // namespace
