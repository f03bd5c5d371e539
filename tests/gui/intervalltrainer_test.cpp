// SPDX-License-Identifier: GPL-3.0-or-later
#include <wx/spinctrl.h>

#include <cstdlib>
#include <set>

#include "interval_trainer/intervalltrainer.h"
#include "midi/vorspielen.h"
#include "tests/gui/trainer_test.h"

namespace {

// The fixture addresses the trainer's controls by numeric identifier. The helpers press the
// buttons and select rows in the interval list, whose row index is the interval number from 0 to
// 16.
class intervalltrainer_test : public trainer_test<Intervalltrainer> {
protected:
    // Builds the trainer under test as a child of the fixture's main window, with the identifier
    // ID_INTERVALLTRAINER, a requested size of 400 by 300 and the fixture's window style.
    Intervalltrainer* neuer_dialog() override {
        return new Intervalltrainer(hauptfenster, ID_INTERVALLTRAINER, wxS("Intervalltrainer"),
                                    wxDefaultPosition, wxSize(400, 300), fensterstil);
    }
    wxListBox* liste() { return steuerelement<wxListBox>(dialog, 10001); }
    wxRadioBox* spielart() { return steuerelement<wxRadioBox>(dialog, 10026); }
    // On a list that allows several selections, SetSelection adds a row without clearing the
    // others. Tests that need a fresh choice therefore first call SetSelection(wxNOT_FOUND), which
    // clears every row.
    void markiere(std::initializer_list<int> intervalle) {
        for (int i : intervalle) {
            liste()->SetSelection(i);
        }
    }
    // Button 10019 is "Nächstes Intervall!", which draws and plays. Button 10020, used by
    // wiederholen, is "Wiederholen", which replays.
    void naechstes() { druecke(dialog, 10019); }
    void wiederholen() { druecke(dialog, 10020); }
};

// Answer button identifiers in interval order 0 to 16.
const int antwortknoepfe[17] = {10004, 10005, 10006, 10007, 10008, 10009, 10016, 10010, 10011,
                                10012, 10013, 10014, 10015, 10017, 10021, 10022, 10023};

// Pins the order in which the children were created, which is also the tab order. The answer
// buttons are ordered by interval, so their identifiers are not ascending: the tritonus is 10016,
// between 10009 and 10010.
TEST_F(intervalltrainer_test, controls_in_creation_and_focus_order) {
    const std::string st = std::to_string(wxID_STATIC);
    EXPECT_EQ(kinder(dialog),
              (std::vector<std::string>{"wxListBox 10001",
                                        "wxStaticText " + st + " Anfangston von:",
                                        "wxSpinCtrl 10000",
                                        "wxStaticText " + st + " Bis:",
                                        "wxSpinCtrl 10003",
                                        "wxButton 10019 Nächstes Intervall!",
                                        "wxButton 10020 Wiederholen",
                                        "wxRadioBox 10026 Vorspielen:",
                                        "wxButton 10004 Prime",
                                        "wxButton 10005 kl. Sekunde",
                                        "wxButton 10006 gr. Sekunde",
                                        "wxButton 10007 kl. Terz",
                                        "wxButton 10008 gr. Terz",
                                        "wxButton 10009 reine Quarte",
                                        "wxButton 10016 Tritonus",
                                        "wxButton 10010 Quinte",
                                        "wxButton 10011 kl. Sexte",
                                        "wxButton 10012 gr. Sexte",
                                        "wxButton 10013 kl. Septime",
                                        "wxButton 10014 gr. Septime",
                                        "wxButton 10015 Oktave",
                                        "wxButton 10017 kl. None",
                                        "wxButton 10021 gr. None",
                                        "wxButton 10022 kl. Dezime",
                                        "wxButton 10023 gr. Dezime",
                                        "wxButton " + std::to_string(wxID_OK) + " &OK"}));
}

// Two rows differ from the answer buttons. Row 2 reads "gr. Sekune" against the button's "gr.
// Sekunde", and row 5 reads "Quarte" against "reine Quarte". The list allows extended selection
// and starts with nothing selected.
TEST_F(intervalltrainer_test, the_list_spells_two_intervals_unlike_the_buttons) {
    const wxListBox* l = liste();
    ASSERT_EQ(l->GetCount(), 17u);
    const char* eintraege[17] = {
        "Prime",    "kl. Sekunde", "gr. Sekune", "kl. Terz",   "gr. Terz",    "Quarte",
        "Tritonus", "Quinte",      "kl. Sexte",  "gr. Sexte",  "kl. Septime", "gr. Septime",
        "Oktave",   "kl. None",    "gr. None",   "kl. Dezime", "gr. Dezime"};
    for (unsigned i = 0; i < 17; ++i) {
        EXPECT_EQ(l->GetString(i), wxString::FromUTF8(eintraege[i]));
    }
    EXPECT_TRUE(l->HasFlag(wxLB_EXTENDED));
    wxArrayInt gewaehlt;
    EXPECT_EQ(l->GetSelections(gewaehlt), 0);
}

// Both spin controls run from 0 to 100 and start at 0. The play mode offers four choices in one
// column, with "Aufsteigend" (index 0) selected. The dialog also carries wxWS_EX_BLOCK_EVENTS, so
// its command events do not rise to the main window.
TEST_F(intervalltrainer_test, spin_controls_and_play_mode_start_as_specified) {
    for (int id : {10000, 10003}) {
        auto* spin = steuerelement<wxSpinCtrl>(dialog, id);
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(spin->GetMin(), 0);
        EXPECT_EQ(spin->GetMax(), 100);
        EXPECT_EQ(spin->GetValue(), 0);
        EXPECT_EQ(spin->GetName(), wxString(wxS("wxSpinCtrl")));
        EXPECT_TRUE(spin->HasFlag(wxSP_ARROW_KEYS));
    }
    wxRadioBox* r = spielart();
    ASSERT_EQ(r->GetCount(), 4u);
    EXPECT_EQ(r->GetString(0), wxString(wxS("Aufsteigend")));
    EXPECT_EQ(r->GetString(1), wxString(wxS("Absteigend")));
    EXPECT_EQ(r->GetString(2), wxString(wxS("Gleichzeitig")));
    EXPECT_EQ(r->GetString(3), wxString(wxS("Gemischt")));
    EXPECT_EQ(r->GetSelection(), 0);
    EXPECT_EQ(r->GetColumnCount(), 1u);
    EXPECT_EQ(dialog->GetExtraStyle() & wxWS_EX_BLOCK_EVENTS, wxWS_EX_BLOCK_EVENTS);
}

TEST_F(intervalltrainer_test, a_screen_reader_has_a_name_for_every_control) {
    EXPECT_EQ(zugaenglich_lesen(*liste()).name, "Intervalle zum Üben");
    EXPECT_EQ(unbenannte_steuerelemente(*dialog), std::vector<std::string>());
}

// Each expected line gives the item's sizer flags, then 5 for the border and 0, and then the item.
// Nested sizers are indented by two spaces and closed with "]".
TEST_F(intervalltrainer_test, three_bands_of_centred_items_with_five_pixel_borders) {
    const auto z = [](int flags, const std::string& rest) {
        return std::to_string(flags) + " 5 0 " + rest;
    };
    const int h = wxALIGN_CENTER_HORIZONTAL | wxALL, v = wxALIGN_CENTER_VERTICAL | wxALL;
    std::vector<std::string> erwartet = {z(h, "horizontal ["),
                                         "  " + z(v, "wxListBox"),
                                         "  " + z(v, "vertical ["),
                                         "    " + z(h, "wxStaticText"),
                                         "    " + z(h, "wxSpinCtrl"),
                                         "    " + z(h, "wxStaticText"),
                                         "    " + z(h, "wxSpinCtrl"),
                                         "  ]",
                                         "  " + z(wxGROW | wxALL, "vertical ["),
                                         "    " + z(h, "wxButton"),
                                         "    " + z(h, "wxButton"),
                                         "    " + z(h, "wxRadioBox"),
                                         "  ]",
                                         "]"};
    // The 17 answer buttons sit in three rows of 6, 5 and 6 (6 + 5 + 6 = 17), in the order of
    // antwortknoepfe.
    for (int knoepfe : {6, 5, 6}) {
        erwartet.push_back(z(h, "horizontal ["));
        for (int i = 0; i < knoepfe; ++i) {
            erwartet.push_back("  " + z(v, "wxButton"));
        }
        erwartet.push_back("]");
    }
    // The OK button closes the layout, centred on its own.
    erwartet.push_back(z(h, "wxButton"));
    ASSERT_NE(dialog->GetSizer(), nullptr);
    EXPECT_EQ(sizerbaum(dialog->GetSizer()), erwartet);
}

// After the dialog grows by 200 by 150 pixels and is laid out again, the list keeps its former
// size.
TEST_F(intervalltrainer_test, opens_at_its_fitted_size_centred_on_the_main_window) {
    pruefe_groesse_und_lage();
    pruefe_erzeugbar(wxS("Intervalltrainer"));
    // Enlarged, the controls keep their size.
    const wxSize liste_vorher = liste()->GetSize();
    dialog->SetSize(dialog->GetSize() + wxSize(200, 150));
    dialog->Layout();
    EXPECT_EQ(liste()->GetSize(), liste_vorher);
}

// With only interval 7 marked, every draw must give 7 and a start note from 50 to 69, which is 20
// values. After 400 draws all 20 must have appeared.
TEST_F(intervalltrainer_test, one_marked_interval_is_always_drawn_from_every_start_note) {
    markiere({7});
    std::set<int> anfangstoene;
    for (int i = 0; i < 400; ++i) {
        // The generator is seeded from the clock's second, so the fake clock must advance before
        // every press. Otherwise each press would repeat the same draw.
        ++sekunde;
        aufnahme.leeren();
        naechstes();
        const int s = dialog->startton();
        ASSERT_EQ(dialog->intervall(), 7);
        ASSERT_GE(s, 50);
        ASSERT_LE(s, 69);
        anfangstoene.insert(s);
        // Ascending: lower note, a second later the upper one, both held to three seconds.
        ASSERT_EQ(aufnahme.protokoll(),
                  (std::vector<std::string>{"open -1", "on " + std::to_string(s), "wait 1000",
                                            "on " + std::to_string(s + 7), "wait 1000", "wait 1000",
                                            "off " + std::to_string(s),
                                            "off " + std::to_string(s + 7), "close"}));
    }
    EXPECT_EQ(anfangstoene.size(), 20u) << "not every start note from 50 to 69 was drawn";
}

TEST_F(intervalltrainer_test, only_marked_intervals_are_drawn_and_each_of_them_is) {
    markiere({0, 6, 16});
    std::set<int> gezogen;
    for (int i = 0; i < 200; ++i) {
        ++sekunde;
        naechstes();
        gezogen.insert(dialog->intervall());
    }
    EXPECT_EQ(gezogen, (std::set<int>{0, 6, 16}));
}

// With s as the start note, descending (mode 1) plays s + 4 first, then s one second later, and
// holds both for two more seconds. Together (mode 2) strikes both notes at once and holds them for
// one second.
TEST_F(intervalltrainer_test, each_play_mode_plays_its_phrase) {
    markiere({4});
    naechstes();
    const int s = dialog->startton();
    const std::string tief = std::to_string(s), hoch = std::to_string(s + 4);
    spielart()->SetSelection(1);
    aufnahme.leeren();
    naechstes();
    EXPECT_EQ(
        aufnahme.protokoll(),
        (std::vector<std::string>{"open -1", "on " + hoch, "wait 1000", "on " + tief, "wait 1000",
                                  "wait 1000", "off " + tief, "off " + hoch, "close"}));
    spielart()->SetSelection(2);
    aufnahme.leeren();
    naechstes();
    EXPECT_EQ(aufnahme.protokoll(),
              (std::vector<std::string>{"open -1", "on " + tief, "on " + hoch, "wait 1000",
                                        "off " + tief, "off " + hoch, "close"}));
}

// "Gemischt" (mode 3) chooses a real mode at random. Over 60 draws, each of ascending, descending
// and together must occur.
TEST_F(intervalltrainer_test, gemischt_plays_ascending_descending_and_together_at_random) {
    markiere({3, 9});
    spielart()->SetSelection(3);
    std::set<int> arten;
    for (int i = 0; i < 60; ++i) {
        ++sekunde;
        naechstes();
        arten.insert(letzte_phrase().spielart);
    }
    EXPECT_EQ(arten, (std::set<int>{0, 1, 2}));
}

// The clock is not advanced, so the second press reseeds with the same second. It must therefore
// reproduce the mode, the interval, the start note and the whole recording.
TEST_F(intervalltrainer_test, presses_within_one_second_draw_the_same_phrase) {
    markiere({1, 2, 5, 8, 12, 15});
    spielart()->SetSelection(3);
    naechstes();
    const auto erste = aufnahme.protokoll();
    const int intervall = dialog->intervall(), start = dialog->startton();
    aufnahme.leeren();
    naechstes();
    EXPECT_EQ(aufnahme.protokoll(), erste);
    EXPECT_EQ(dialog->intervall(), intervall);
    EXPECT_EQ(dialog->startton(), start);
}

// Against the C library's own generator seeded with the clock's second: the
// play mode ("Gemischt" only), the interval, the start note, each the
// remainder of one rand() value; a repetition draws its mode from the same
// sequence, unseeded.
TEST_F(intervalltrainer_test, draws_mode_then_interval_then_start_note_from_the_seeded_generator) {
    const std::vector<int> markiert = {2, 5, 9, 12, 16};
    markiere({2, 5, 9, 12, 16});
    for (int gewaehlt : {0, 3}) {
        spielart()->SetSelection(gewaehlt);
        for (int i = 0; i < 40; ++i) {
            ++sekunde;
            // Seeding the C library's generator with the same second the dialog will read makes
            // this sequence equal to the dialog's.
            std::srand(static_cast<unsigned>(sekunde));
            const int modus = gewaehlt == 3 ? std::rand() % 3 : gewaehlt;
            // The interval is a marked row picked by remainder. For example, a value of 13 gives
            // 13 % 5 = 3, which is markiert[3] = 12.
            const int intervall = markiert[std::rand() % markiert.size()];
            // The start note is always 50 plus a remainder of 20. For example, a value of 47 gives
            // 50 + 7 = 57.
            const int start = 50 + std::rand() % 20;
            // The next value of the same sequence must be drawn here, before naechstes, because
            // the dialog's repetition takes its mode from it without reseeding. Outside "Gemischt"
            // the repetition simply keeps the chosen mode.
            const int wiederholt = gewaehlt == 3 ? std::rand() % 3 : gewaehlt;
            const auto phrase = [&](int art) {
                return protokoll_von([&](midispieler& s) {
                    kompas::vorspielen(s, {{start, 100}, {start + intervall, 100}}, art);
                });
            };
            aufnahme.leeren();
            naechstes();
            ASSERT_EQ(dialog->intervall(), intervall);
            ASSERT_EQ(dialog->startton(), start);
            ASSERT_EQ(aufnahme.protokoll(), phrase(modus));
            aufnahme.leeren();
            wiederholen();
            ASSERT_EQ(aufnahme.protokoll(), phrase(wiederholt));
        }
    }
}

// With no row marked, a press plays nothing. Once an interval is stored, a press with no rows
// marked leaves both the interval and the start note unchanged, even in a new second.
TEST_F(intervalltrainer_test, nothing_marked_plays_nothing_and_keeps_the_interval) {
    naechstes();
    EXPECT_TRUE(aufnahme.ereignisse().empty());
    markiere({10});
    naechstes();
    const int start = dialog->startton();
    liste()->SetSelection(wxNOT_FOUND);
    aufnahme.leeren();
    ++sekunde;
    naechstes();
    EXPECT_TRUE(aufnahme.ereignisse().empty());
    EXPECT_EQ(dialog->intervall(), 10);
    EXPECT_EQ(dialog->startton(), start);
}

// Before any draw the stored interval and start note are 0, so a repetition plays key 0 as both
// notes.
TEST_F(intervalltrainer_test, wiederholen_plays_the_stored_interval_even_when_unmarked_since) {
    wiederholen();  // nothing drawn yet: key 0 twice
    EXPECT_EQ(aufnahme.noten(), (std::vector<std::string>{"on 0", "on 0", "off 0", "off 0"}));
    markiere({16});
    naechstes();
    const auto gespielt = aufnahme.noten();
    liste()->SetSelection(wxNOT_FOUND);
    markiere({2});
    aufnahme.leeren();
    wiederholen();
    // The recording was not cleared after the first repetition. gespielt therefore holds its four
    // note events followed by the draw's four, and only the last four belong to the draw. The
    // repetition must play the stored interval 16 even though only row 2 is now marked.
    EXPECT_EQ(aufnahme.noten(), std::vector<std::string>(gespielt.end() - 4, gespielt.end()));
}

TEST_F(intervalltrainer_test, wiederholen_in_gemischt_draws_a_new_mode_without_reseeding) {
    markiere({7});
    spielart()->SetSelection(3);
    naechstes();
    std::set<int> arten;
    // The clock stands still: only a generator that goes on can vary the mode.
    for (int i = 0; i < 30; ++i) {
        wiederholen();
        arten.insert(letzte_phrase().spielart);
    }
    EXPECT_EQ(arten, (std::set<int>{0, 1, 2}));
}

// The spin values 70 and 80 do not affect the draw: start notes stay within 50 to 69.
TEST_F(intervalltrainer_test, the_spin_controls_do_not_move_the_start_notes) {
    steuerelement<wxSpinCtrl>(dialog, 10000)->SetValue(70);
    steuerelement<wxSpinCtrl>(dialog, 10003)->SetValue(80);
    markiere({12});
    for (int i = 0; i < 100; ++i) {
        ++sekunde;
        naechstes();
        ASSERT_GE(dialog->startton(), 50);
        ASSERT_LE(dialog->startton(), 69);
    }
}

// Before any draw the stored interval is 0, so only the Prime button (10004) is judged right.
// Answering never plays a note.
TEST_F(intervalltrainer_test, before_any_draw_only_prime_is_right) {
    for (int k = 0; k < 17; ++k) {
        wxTEST_DIALOG(druecke(dialog, antwortknoepfe[k]),
                      erwarte_meldung(k == 0 ? wxS("Richtig!") : wxS("Falsch!")));
    }
    EXPECT_TRUE(aufnahme.ereignisse().empty()) << "an answer played something";
}

// For each interval from 0 to 16, the test stores it by drawing and then marks the following row
// instead, so 16 is followed by 0. Judging must use the stored draw, not the current selection.
TEST_F(intervalltrainer_test, every_button_judges_its_own_interval_and_never_advances) {
    for (int gezogen = 0; gezogen < 17; ++gezogen) {
        liste()->SetSelection(wxNOT_FOUND);
        markiere({gezogen});
        ++sekunde;
        naechstes();
        ASSERT_EQ(dialog->intervall(), gezogen);
        // Another selection after the draw changes nothing.
        liste()->SetSelection(wxNOT_FOUND);
        markiere({(gezogen + 1) % 17});
        for (int k = 0; k < 17; ++k) {
            wxTEST_DIALOG(druecke(dialog, antwortknoepfe[k]),
                          erwarte_meldung(k == gezogen ? wxS("Richtig!") : wxS("Falsch!")));
        }
        // A second right answer is still right. The stored interval stays unchanged, because
        // answering does not draw a new interval.
        wxTEST_DIALOG(druecke(dialog, antwortknoepfe[gezogen]), erwarte_meldung(wxS("Richtig!")));
        EXPECT_EQ(dialog->intervall(), gezogen);
    }
}

// When the default port fails to open, the recording shows the failed open and the error text, and
// no notes. The interval 11 is still stored, so its button 10014 is judged right.
TEST_F(intervalltrainer_test, a_port_that_fails_still_stores_the_new_interval) {
    aufnahme.oeffnen_scheitert(true);
    markiere({11});
    naechstes();
    EXPECT_EQ(dialog->intervall(), 11);
    EXPECT_EQ(aufnahme.protokoll(),
              (std::vector<std::string>{"open -1 failed",
                                        "out Error opening the default MIDI Out device!\r\n"}));
    wxTEST_DIALOG(druecke(dialog, 10014), erwarte_meldung(wxS("Richtig!")));
}

}  // namespace
