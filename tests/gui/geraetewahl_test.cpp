// SPDX-License-Identifier: GPL-3.0-or-later
#include <climits>

#include "app/geraetewahl.h"
#include "app/hauptfenster.h"
#include "app/kennungen.h"
#include "tests/plattform/aufnahme_plattform.h"
#include "midi/midigeraet.h"
#include "midi/midispieler.h"
#include "tests/gui/wx_test.h"

namespace {

// The prompt and title of the number entry, matched character for character by `erwarte_eingabe`.
const wchar_t* const frage = L"Geben Sie die Midi-Device-Nummer ein, -1 für MIDI-Mapper!";
const wchar_t* const titel = L"Device festlegen:";

// Installs the recording platform so that the port list and MIDI opens can be set and read.
// `midigeraet` is reset before and after each test so that no stored number carries over.
class geraetewahl_test : public ::testing::Test {
protected:
    void SetUp() override {
        kompas::plattform_setzen(&aufnahme);
        midigeraet = -1;
        fenster = new kompas_hauptfenster(nullptr, ID_HAUPTFENSTER, wxS("Klangkompass"),
                                          wxPoint(50, 50), wxSize(450, 340), fensterstil);
    }
    // The window is destroyed before the platform is cleared.
    void TearDown() override {
        fenster->Destroy();
        kompas::plattform_setzen(nullptr);
        midigeraet = -1;
    }

    // Runs "MIDI-Einstellungen": the port list, then the entry of `eingabe`.
    void waehle(const wxString& liste, const wxString& eingabe, bool abbrechen = false) {
        // Sends the menu command as a click would. wxTEST_DIALOG expects the port list as a
        // message box, then the entry, in that order.
        wxCommandEvent menue(wxEVT_MENU, ID_MENU_MIDI_EINSTELLUNGEN);
        wxTEST_DIALOG(fenster->ProcessWindowEvent(menue), erwarte_meldung(liste),
                      erwarte_eingabe(frage, titel, eingabe, abbrechen));
    }

    kompas::aufnahme_plattform aufnahme;
    kompas_hauptfenster* fenster = nullptr;
};

// Each port is written "Device ID #n: name" and ends in CR LF.
TEST_F(geraetewahl_test, lists_every_port_with_its_number_then_stores_the_number_typed) {
    aufnahme.ports_setzen({std::string("A"), std::string("B")});
    waehle(wxS("Device ID #0: A\r\nDevice ID #1: B\r\n"), wxS("1"));
    EXPECT_EQ(midigeraet, 1);
}

// A port whose name cannot be read is left out, but the next port keeps its own index (#1).
TEST_F(geraetewahl_test, a_port_that_cannot_be_read_leaves_a_gap_in_the_numbering) {
    aufnahme.ports_setzen({std::nullopt, std::string("B")});
    waehle(wxS("Device ID #1: B\r\n"), wxS("1"));
    EXPECT_EQ(midigeraet, 1);
}

TEST_F(geraetewahl_test, without_ports_the_empty_list_is_shown_and_the_entry_follows) {
    waehle(wxString(), wxS("-1"));
    EXPECT_EQ(midigeraet, -1);
}

// The name over 31 characters must come through uncut. Bytes that are not valid UTF-8 are expected
// as ISO 8859-1 characters.
TEST_F(geraetewahl_test, long_and_non_ascii_port_names_are_shown_whole) {
    const std::string lang = "Midi Through Port-0 mit einem sehr langen Namen über 31 Zeichen";
    aufnahme.ports_setzen({lang, std::string("\xFF\xFE kaputt")});
    waehle(wxS("Device ID #0: ") + wxString::FromUTF8(lang) + wxS("\r\nDevice ID #1: ") +
               wxString("\xFF\xFE kaputt", wxConvISO8859_1) + wxS("\r\n"),
           wxS("0"));
    EXPECT_EQ(midigeraet, 0);
}

// Cancelling keeps 3, even though "7" was typed.
TEST_F(geraetewahl_test, cancel_keeps_the_previous_number) {
    midigeraet = 3;
    waehle(wxString(), wxS("7"), true);
    EXPECT_EQ(midigeraet, 3);
}

// The number is not checked against the list: 9 is stored with only two ports. Opening it fails at
// the next note and writes the error text, and choosing 0 makes the next note open port 0.
TEST_F(geraetewahl_test, the_number_typed_reaches_the_next_phrase) {
    aufnahme.ports_setzen({std::string("A"), std::string("B")});
    waehle(wxS("Device ID #0: A\r\nDevice ID #1: B\r\n"), wxS("9"));
    EXPECT_EQ(midigeraet, 9);
    midispieler().spiele_ton({60, 100});
    EXPECT_EQ(aufnahme.protokoll(),
              (std::vector<std::string>{"open 9 failed",
                                        "out Error opening the default MIDI Out device!\r\n"}));
    aufnahme.leeren();
    waehle(wxS("Device ID #0: A\r\nDevice ID #1: B\r\n"), wxS("0"));
    midispieler().spiele_ton({60, 100});
    EXPECT_EQ(aufnahme.protokoll().front(), "open 0");
}

// One case: the text typed, whether it is accepted, and the value it must yield.
struct umwandlung {
    const char* eingabe;
    bool gilt;
    int32_t wert;
};

// Base 10, optional blanks in front, an optional sign, digits, nothing after.
const umwandlung umwandlungen[] = {
    {"2", true, 2},
    {"-1", true, -1},
    {"+2", true, 2},
    {"007", true, 7},
    {" 4", true, 4},
    {"\t 12", true, 12},
    {"-0", true, 0},
    {"2147483647", true, INT32_MAX},
    {"-2147483648", true, INT32_MIN},
    {"4 ", false, 0},
    {"4a", false, 0},
    {"1.5", false, 0},
    {"0x10", false, 0},
    {"", false, 0},
    {" ", false, 0},
    {"-", false, 0},
    {"+", false, 0},
    {"--1", false, 0},
    {"a4", false, 0},
    {"2147483648", false, 0},
    {"-2147483649", false, 0},
    {"99999999999999999999999", false, 0},
};

// `nummer` starts at 42, so a rejected entry is seen to leave it untouched.
TEST(geraetenummer, converts_whole_decimal_numbers_within_32_bits_and_nothing_else) {
    for (const umwandlung& u : umwandlungen) {
        int32_t nummer = 42;
        EXPECT_EQ(geraetenummer_lesen(wxString::FromUTF8(u.eingabe), nummer), u.gilt)
            << '"' << u.eingabe << '"';
        EXPECT_EQ(nummer, u.gilt ? u.wert : 42) << '"' << u.eingabe << '"';
    }
}

// Through the dialog, each rejected entry keeps 5. Each accepted entry replaces the number before,
// so the loop checks them one after another.
TEST_F(geraetewahl_test, every_entry_that_is_not_a_number_keeps_the_previous_one) {
    for (const char* eingabe : {"4 ", "4a", "1.5", "0x10", "", "2147483648"}) {
        midigeraet = 5;
        waehle(wxString(), wxString::FromUTF8(eingabe));
        EXPECT_EQ(midigeraet, 5) << '"' << eingabe << '"';
    }
    for (const auto& [eingabe, wert] : {std::pair{"+2", 2}, {"007", 7}, {" 4", 4}, {"-1", -1}}) {
        waehle(wxString(), wxString::FromUTF8(eingabe));
        EXPECT_EQ(midigeraet, wert) << '"' << eingabe << '"';
    }
}

}  // namespace
