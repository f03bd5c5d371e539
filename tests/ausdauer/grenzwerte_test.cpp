// SPDX-License-Identifier: GPL-3.0-or-later
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>

#include "app/geraetewahl.h"
#include "midi/midispieler.h"
#include "tests/midi/aufnahme.h"

// Every argument the player and the chord builder can be given, and every
// text the device number can be typed as: no undefined behaviour (the
// sanitizer build stops at the first), no malformed message, no note left
// sounding, and the number read exactly as the C library reads it.

namespace {

// The fixture supplies the `aufnahme` recording that each test empties and then checks with
// phrasenfehler.
class grenzwerte : public mit_aufnahme {};

// The loops make 5·15·13·5·9·7 = 307,125 calls in all. Every call must leave a well-formed phrase,
// and only the expected 96,525 of them may produce messages.
TEST_F(grenzwerte, the_chord_builder_over_every_argument_beyond_its_range) {
    const int32_t grundtoene[] = {INT32_MIN, INT32_MIN + 1, -129, -13, -1,  0,
                                  60,        104,           116,  127, 128, INT32_MAX - 23,
                                  INT32_MAX};
    const int32_t dauern[] = {INT32_MIN, -1, 0, 1, INT32_MAX};
    const int32_t einheiten[] = {INT32_MIN, -1, 0, 10, INT32_MAX};
    const int32_t umkehrungen[] = {INT32_MIN, -1, 0, 1, 2, 3, 4, 5, INT32_MAX};
    const int32_t spielarten[] = {INT32_MIN, -1, 0, 1, 2, 3, INT32_MAX};
    int phrasen = 0;
    for (int32_t einheit : einheiten) {
        // Each time unit gets a fresh player, so the unit set for one pass applies to that pass
        // alone.
        midispieler spieler;
        spieler.setze_zeiteinheit(einheit);
        for (int32_t typ = -2; typ <= 12; ++typ) {
            // The ends of the loop stand for INT32_MIN and INT32_MAX, so the 15 passes cover types
            // -1 to 11 and both 32-bit extremes.
            const int32_t akkordtyp = typ == -2 ? INT32_MIN : typ == 12 ? INT32_MAX : typ;
            for (int32_t grundton : grundtoene) {
                for (int32_t dauer : dauern) {
                    for (int32_t umkehrung : umkehrungen) {
                        for (int32_t spielart : spielarten) {
                            // Emptying the recording first makes phrasenfehler judge only this
                            // call's messages, and makes the count below see whether this call
                            // played anything.
                            aufnahme.leeren();
                            spieler.spiele_akkord(grundton, dauer, akkordtyp, umkehrung, spielart);
                            ASSERT_EQ(phrasenfehler(aufnahme), "")
                                << grundton << ' ' << dauer << ' ' << akkordtyp << ' ' << umkehrung
                                << ' ' << spielart << ' ' << einheit;
                            // This counts the combinations that produced at least one event.
                            phrasen += !aufnahme.ereignisse().empty();
                        }
                    }
                }
            }
        }
    }
    EXPECT_EQ(phrasen, 5 * 13 * 11 * 9 * 3 * 5) << "every valid chord in every mode plays";
}

TEST_F(grenzwerte, the_player_over_extreme_keys_durations_and_time_units) {
    const int32_t werte[] = {INT32_MIN, -1, 0, 1, 127, 128, 255, 256, INT32_MAX};
    const int32_t einheiten[] = {INT32_MIN, -1, 0, 10, INT32_MAX};
    for (int32_t einheit : einheiten) {
        midispieler spieler;
        spieler.setze_zeiteinheit(einheit);
        for (int32_t taste : werte) {
            for (int32_t dauer : werte) {
                // The sequence mixes the key under test with an ordinary key 60 at the same
                // duration, then repeats the key at duration 1. All five playing modes then write
                // into one recording, which is checked as a whole.
                const tonfolge folge{{taste, dauer}, {60, dauer}, {taste, 1}};
                aufnahme.leeren();
                spieler.spiele_ton(folge.front());
                spieler.spiele_einzeln(folge);
                spieler.spiele_gleichzeitig(folge);
                spieler.spiele_aufsteigend(folge);
                spieler.spiele_absteigend(folge);
                ASSERT_EQ(phrasenfehler(aufnahme), "") << taste << ' ' << dauer << ' ' << einheit;
            }
        }
    }
}

// The C library's reading of a whole text as a decimal number in 32 bits.
bool wie_strtol(const std::string& text, int32_t& zahl) {
    // strtol sets errno only on failure, so a leftover ERANGE would otherwise reject a valid text.
    errno = 0;
    char* ende = nullptr;
    const long wert = std::strtol(text.c_str(), &ende, 10);
    // A text is rejected when no digits were read (as with "" or "+"), when characters follow the
    // number (as with "12 "), on overflow of long, or when the value lies outside 32 bits. For
    // example, "2147483648" fits a 64-bit long but still fails here.
    if (ende == text.c_str() || *ende != '\0' || errno == ERANGE || wert < INT32_MIN ||
        wert > INT32_MAX) {
        return false;
    }
    // `zahl` is written only on success, so the caller's sentinel survives a rejected text.
    zahl = static_cast<int32_t>(wert);
    return true;
}

TEST(geraetenummer_ausdauer, reads_every_generated_text_as_the_c_library_does) {
    // Positions 4 to 15 hold the sign characters and the digits, and the line below draws from
    // them half the time.
    const std::string zeichen = " \t\n\r+-0123456789ax.";
    // The fixed seed makes every run generate the same texts.
    std::mt19937 zufall(20261208);
    // These texts sit at the edges of 32-bit and 64-bit ranges, plus an empty text and a long run
    // of leading zeros.
    std::vector<std::string> texte = {"",
                                      "2147483647",
                                      "2147483648",
                                      "-2147483648",
                                      "-2147483649",
                                      "9223372036854775807",
                                      "9223372036854775808",
                                      "-9223372036854775809",
                                      "0000000000000000000000001"};
    for (int i = 0; i < 100000; ++i) {
        std::string text;
        // Lengths range from 0 to 11 characters.
        const int laenge = static_cast<int>(zufall() % 12);
        for (int j = 0; j < laenge; ++j) {
            // Digits more often, so that many texts are numbers.
            text += zufall() % 2 ? zeichen[4 + zufall() % 12] : zeichen[zufall() % zeichen.size()];
        }
        texte.push_back(text);
    }
    int gelesen = 0;
    for (const std::string& text : texte) {
        // Both values start at 4711, so a rejected text must leave `ist` unchanged.
        int32_t erwartet = 4711, ist = 4711;
        const bool soll = wie_strtol(text, erwartet);
        ASSERT_EQ(geraetenummer_lesen(wxString::FromUTF8(text), ist), soll) << '"' << text << '"';
        ASSERT_EQ(ist, soll ? erwartet : 4711) << '"' << text << '"';
        gelesen += soll;
    }
    // This checks that enough of the texts were valid numbers for the comparison to test the
    // reading itself.
    EXPECT_GT(gelesen, 10000) << "too few numbers among the generated texts";
}

}  // namespace
