// SPDX-License-Identifier: GPL-3.0-or-later
#include <wx/checkbox.h>
#include <wx/statline.h>

#include <cstdlib>
#include <set>

#include "chord_trainer/akkordtrainer.h"
#include "tests/gui/trainer_test.h"

namespace {

// The names both list boxes show, in order; an index here is the type number that
// `aktueller_akkordtyp` returns and `antworte` takes. The tests treat types 0 to 3 as triads
// (three inversions) and the rest as four-note chords (four inversions).
const char* const akkordtypen[11] = {
    "Dur",           "Moll",         "Übermäßig",        "Vermindert",       "Dominantsept",
    "Moll m. kl. 7", "Dur m. gr. 7", "Halbverminderter", "Vollverminderter", "Überm. Septakk.",
    "Moll m. gr. 7"};

// Drives one chord trainer through the fixture's `dialog`. Tests advance `sekunde` before a draw,
// because the dialog seeds its generator from the clock's second (see the generator test): two
// draws in the same second come out alike.
class akkordtrainer_test : public trainer_test<akkordtrainer> {
protected:
    // The 400×300 asked for here is not kept: the dialog opens at its fitted size, which the
    // size-and-placement test and the main window's test check.
    akkordtrainer* neuer_dialog() override {
        return new akkordtrainer(hauptfenster, ID_AKKORDTRAINER, wxS("Akkorde Erkennen"),
                                 wxDefaultPosition, wxSize(400, 300), fensterstil);
    }
    // Each accessor finds a control by the id listed in the creation-order test: 10001 is the list
    // of types to practise, 10040 the list to answer with, 10041 the inversion to answer with.
    wxListBox* auswahl() { return steuerelement<wxListBox>(dialog, 10001); }
    wxCheckBox* umkehrungen() { return steuerelement<wxCheckBox>(dialog, 10000); }
    wxRadioBox* spielart() { return steuerelement<wxRadioBox>(dialog, 10002); }
    wxListBox* typ_antwort() { return steuerelement<wxListBox>(dialog, 10040); }
    wxRadioBox* stellung_antwort() { return steuerelement<wxRadioBox>(dialog, 10041); }
    // Clearing with wxNOT_FOUND first, then selecting each index, leaves exactly `typen` marked in
    // the extended list. An empty list leaves nothing marked.
    void markiere(std::initializer_list<int> typen) {
        auswahl()->SetSelection(wxNOT_FOUND);
        for (int t : typen) {
            auswahl()->SetSelection(t);
        }
    }
    // Button 10038 draws a new chord from the marked types and plays it; 10039 plays the stored
    // chord again.
    void naechster() { druecke(dialog, 10038); }
    void wiederholen() { druecke(dialog, 10039); }
    // The verdict comes as a message box after pressing 10042. Its text is the type's verdict
    // followed directly by the inversion's, with nothing between them. wxTEST_DIALOG fails the
    // test if no such box appears or its text differs.
    void antworte(int typ, int stellung, const wxString& urteil) {
        typ_antwort()->SetSelection(typ);
        stellung_antwort()->SetSelection(stellung);
        wxTEST_DIALOG(druecke(dialog, 10042), erwarte_meldung(urteil));
    }
};

// Creation order is also the tab order. The static text and both lines share wxID_STATIC, so only
// their class and label tell them apart.
TEST_F(akkordtrainer_test, controls_in_creation_and_focus_order) {
    const std::string st = std::to_string(wxID_STATIC);
    EXPECT_EQ(kinder(dialog), (std::vector<std::string>{
                                  "wxStaticText " + st + " Auswahl:", "wxListBox 10001",
                                  "wxCheckBox 10000 Umkehrungen zulassen",
                                  "wxRadioBox 10002 Vorspielen:", "wxStaticLine " + st,
                                  "wxButton 10038 Nächster Akkord", "wxButton 10039 Wiederholen",
                                  "wxStaticLine " + st, "wxListBox 10040",
                                  "wxRadioBox 10041 Stellung:", "wxButton 10042 Prüfen!"}));
}

// Both lists hold the same eleven names, so only their accessible names tell them apart. The link
// to the "Auswahl:" label is checked only under GTK, the one port where this test reads it.
TEST_F(akkordtrainer_test, a_screen_reader_tells_the_two_lists_apart) {
    const zugaenglich ueben = zugaenglich_lesen(*auswahl());
    EXPECT_EQ(ueben.name, "Akkordtypen zum Üben");
#ifdef __WXGTK__
    EXPECT_EQ(ueben.beschriftung, "Auswahl:");
#endif
    EXPECT_EQ(zugaenglich_lesen(*typ_antwort()).name, "Gehörter Akkordtyp");
    EXPECT_EQ(unbenannte_steuerelemente(*dialog), std::vector<std::string>());
}

// Both lists start with nothing selected; only the practice list allows several marks. Blocking
// extra events keeps the dialog's command events from reaching the main window.
TEST_F(akkordtrainer_test, lists_and_boxes_start_as_specified) {
    for (wxListBox* liste : {auswahl(), typ_antwort()}) {
        ASSERT_EQ(liste->GetCount(), 11u);
        for (unsigned i = 0; i < 11; ++i) {
            EXPECT_EQ(liste->GetString(i), wxString::FromUTF8(akkordtypen[i]));
        }
        wxArrayInt gewaehlt;
        EXPECT_EQ(liste->GetSelections(gewaehlt), 0);
    }
    EXPECT_TRUE(auswahl()->HasFlag(wxLB_EXTENDED));
    EXPECT_TRUE(typ_antwort()->HasFlag(wxLB_SINGLE));
    EXPECT_FALSE(typ_antwort()->HasMultipleSelection());
    EXPECT_FALSE(umkehrungen()->GetValue());

    const char* arten[] = {"Aufsteigend", "Absteigend", "Gleichzeitig", "Gemischt"};
    const char* stellungen[] = {"Grundstellung", "Erste Umk.", "Zweite Umk.", "Dritte Umk"};
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(spielart()->GetString(i), wxString::FromUTF8(arten[i]));
        EXPECT_EQ(stellung_antwort()->GetString(i), wxString::FromUTF8(stellungen[i]));
    }
    for (wxRadioBox* box : {spielart(), stellung_antwort()}) {
        EXPECT_EQ(box->GetCount(), 4u);
        EXPECT_EQ(box->GetSelection(), 0);
        EXPECT_EQ(box->GetColumnCount(), 1u);
    }
    EXPECT_EQ(dialog->aktueller_grundton(), 0);
    EXPECT_EQ(dialog->aktueller_akkordtyp(), 0);
    EXPECT_EQ(dialog->aktuelle_umkehrung(), 0);
    EXPECT_EQ(dialog->GetExtraStyle() & wxWS_EX_BLOCK_EVENTS, wxWS_EX_BLOCK_EVENTS);
    for (wxWindow* kind : dialog->GetChildren()) {
        if (auto* linie = dynamic_cast<wxStaticLine*>(kind)) {
            EXPECT_TRUE(linie->IsVertical() == false);
        }
    }
}

// `sizerbaum` writes each item as "flags border proportion kind", and each nesting level indents
// by two spaces. Every item has border 5 and proportion 0; only the two lines grow across the
// width, and everything else is centred.
TEST_F(akkordtrainer_test, sizer_tree_with_centred_items_and_growing_lines) {
    const auto z = [](int flags, const std::string& rest) {
        return std::to_string(flags) + " 5 0 " + rest;
    };
    const int h = wxALIGN_CENTER_HORIZONTAL | wxALL, v = wxALIGN_CENTER_VERTICAL | wxALL;
    EXPECT_EQ(sizerbaum(dialog->GetSizer()),
              (std::vector<std::string>{
                  z(h, "horizontal ["), "  " + z(v, "vertical ["), "    " + z(h, "wxStaticText"),
                  "    " + z(h, "wxListBox"), "    " + z(h, "wxCheckBox"), "  ]",
                  "  " + z(v, "wxRadioBox"), "]", z(wxGROW | wxALL, "wxStaticLine"),
                  z(h, "horizontal ["), "  " + z(v, "wxButton"), "  " + z(v, "wxButton"), "]",
                  z(wxGROW | wxALL, "wxStaticLine"), z(h, "horizontal ["), "  " + z(v, "wxListBox"),
                  "  " + z(v, "wxRadioBox"), "  " + z(v, "wxButton"), "]"}));
}

TEST_F(akkordtrainer_test, opens_at_its_fitted_size_centred_on_the_main_window) {
    pruefe_groesse_und_lage();
    pruefe_erzeugbar(wxS("akkordtrainer"));
}

// Type 5 is built from 0, 3, 7 and 10 semitones; for example, root 50 gives 50, 53, 57, 60. Roots
// run from 50 to 69, so 400 draws must hit all 20 of them.
TEST_F(akkordtrainer_test, one_marked_type_is_always_drawn_on_every_root) {
    markiere({5});
    std::set<int> grundtoene;
    for (int i = 0; i < 400; ++i) {
        ++sekunde;
        naechster();
        ASSERT_EQ(dialog->aktueller_akkordtyp(), 5);
        ASSERT_EQ(dialog->aktuelle_umkehrung(), 0) << "inversions are not allowed";
        const int g = dialog->aktueller_grundton();
        ASSERT_GE(g, 50);
        ASSERT_LE(g, 69);
        grundtoene.insert(g);
        ASSERT_EQ(letzte_phrase().starts, (std::vector<int>{g, g + 3, g + 7, g + 10}));
    }
    EXPECT_EQ(grundtoene.size(), 20u);
}

// With all eleven types marked and inversions allowed, 600 draws must reach every type. Triads
// must take inversions 0 to 2 only, and four-note chords 0 to 3.
TEST_F(akkordtrainer_test, inversions_stay_within_the_chord_when_allowed) {
    umkehrungen()->SetValue(true);
    markiere({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    std::set<int> dreiklang, vierklang, typen;
    for (int i = 0; i < 600; ++i) {
        ++sekunde;
        naechster();
        const int typ = dialog->aktueller_akkordtyp();
        typen.insert(typ);
        (typ < 4 ? dreiklang : vierklang).insert(dialog->aktuelle_umkehrung());
    }
    EXPECT_EQ(typen.size(), 11u);
    EXPECT_EQ(dreiklang, (std::set<int>{0, 1, 2}));
    EXPECT_EQ(vierklang, (std::set<int>{0, 1, 2, 3}));
}

// The inversion raises the lowest `u` notes an octave but keeps their place in the playing order.
// For example, root 55 with u = 2 plays 67, 71, 62, 65. Four one-second starts and one more second
// make 5,000,000 µs from open to close.
TEST_F(akkordtrainer_test, the_chord_is_stored_before_it_plays_and_sounds_as_drawn) {
    umkehrungen()->SetValue(true);
    markiere({4});
    for (int i = 0; i < 50; ++i) {
        ++sekunde;
        aufnahme.leeren();
        naechster();
        const int g = dialog->aktueller_grundton(), u = dialog->aktuelle_umkehrung();
        std::vector<int> noten = {g, g + 4, g + 7, g + 10};
        for (int n = 0; n < u; ++n) {
            noten[n] += 12;
        }
        // Ascending: four starts a second apart, then the whole chord two more seconds.
        std::vector<std::string> erwartet = {"open -1"};
        for (int n : noten) {
            erwartet.push_back("on " + std::to_string(n));
            erwartet.push_back("wait 1000");
        }
        erwartet.push_back("wait 1000");
        for (int n : noten) {
            erwartet.push_back("off " + std::to_string(n));
        }
        erwartet.push_back("close");
        ASSERT_EQ(aufnahme.protokoll(), erwartet);
        ASSERT_EQ(aufnahme.jetzt_us() - aufnahme.ereignisse().front().zeit_us, 5'000'000);
    }
}

// Descending plays type 1 top down (g+7, g+3, g): three one-second starts plus one more second, 4
// s in all. Together, all notes sound for 1 s.
TEST_F(akkordtrainer_test, descending_and_together_take_their_times) {
    markiere({1});
    spielart()->SetSelection(1);
    naechster();
    const int g = dialog->aktueller_grundton();
    EXPECT_EQ(letzte_phrase().starts, (std::vector<int>{g + 7, g + 3, g}));
    EXPECT_EQ(aufnahme.jetzt_us() - aufnahme.ereignisse().front().zeit_us, 4'000'000);
    spielart()->SetSelection(2);
    aufnahme.leeren();
    naechster();
    EXPECT_EQ(letzte_phrase().spielart, 2);
    EXPECT_EQ(aufnahme.jetzt_us() - aufnahme.ereignisse().front().zeit_us, 1'000'000);
}

// "Gemischt" (choice 3) picks modes 0 to 2 only, never 3. Without `++sekunde`, the second press
// reseeds alike and must draw and play the identical chord.
TEST_F(akkordtrainer_test, gemischt_plays_every_mode_and_presses_in_one_second_repeat) {
    markiere({0, 6, 9});
    spielart()->SetSelection(3);
    std::set<int> arten;
    for (int i = 0; i < 60; ++i) {
        ++sekunde;
        naechster();
        arten.insert(letzte_phrase().spielart);
    }
    EXPECT_EQ(arten, (std::set<int>{0, 1, 2}));

    aufnahme.leeren();
    naechster();
    const auto erste = aufnahme.protokoll();
    const int g = dialog->aktueller_grundton(), t = dialog->aktueller_akkordtyp(),
              u = dialog->aktuelle_umkehrung();
    aufnahme.leeren();
    naechster();
    EXPECT_EQ(aufnahme.protokoll(), erste);
    EXPECT_EQ(dialog->aktueller_grundton(), g);
    EXPECT_EQ(dialog->aktueller_akkordtyp(), t);
    EXPECT_EQ(dialog->aktuelle_umkehrung(), u);
}

// Before any draw the stored chord is type 0 on key 0 (0, 4, 7). Afterwards, repeating ignores the
// marks and the inversion box; it keeps the stored notes and only redraws the mode. The notes are
// sorted before comparing because the mode changes their order.
TEST_F(akkordtrainer_test, wiederholen_plays_the_stored_chord_and_reseeds_from_the_clock) {
    wiederholen();  // nothing drawn: "Dur" on key 0
    EXPECT_EQ(letzte_phrase().starts, (std::vector<int>{0, 4, 7}));

    markiere({8});
    naechster();
    const auto gespielt = letzte_phrase().starts;
    markiere({});
    umkehrungen()->SetValue(true);
    spielart()->SetSelection(3);
    // With the clock standing still, every repetition seeds alike: one mode.
    std::set<int> arten;
    for (int i = 0; i < 10; ++i) {
        wiederholen();
        arten.insert(letzte_phrase().spielart);
        std::vector<int> sortiert = letzte_phrase().starts, erwartet = gespielt;
        std::sort(sortiert.begin(), sortiert.end());
        std::sort(erwartet.begin(), erwartet.end());
        ASSERT_EQ(sortiert, erwartet);
    }
    EXPECT_EQ(arten.size(), 1u);
    // As the clock moves on, the mode changes between repetitions.
    for (int i = 0; i < 30; ++i) {
        ++sekunde;
        wiederholen();
        arten.insert(letzte_phrase().spielart);
    }
    EXPECT_EQ(arten, (std::set<int>{0, 1, 2}));
}

// Against the C library's own generator seeded with the clock's second: the
// play mode ("Gemischt" only), the chord type, the root, the inversion (when
// allowed), each the remainder of one rand() value; a repetition seeds again
// and draws only its mode.
TEST_F(akkordtrainer_test, draws_mode_type_root_and_inversion_in_order_from_the_seeded_generator) {
    // Must match the order of types in the list, since the dialog draws an index into the marked
    // types.
    const std::vector<int> markiert = {1, 2, 5, 8, 10};
    markiere({1, 2, 5, 8, 10});
    for (const bool mit_umkehrungen : {false, true}) {
        for (const int gewaehlt : {1, 3}) {
            umkehrungen()->SetValue(mit_umkehrungen);
            spielart()->SetSelection(gewaehlt);
            for (int i = 0; i < 30; ++i) {
                ++sekunde;
                std::srand(static_cast<unsigned>(sekunde));
                // The mode is drawn first, and only under "Gemischt"; otherwise the chosen mode is
                // used and no value is drawn for it.
                const int modus = gewaehlt == 3 ? std::rand() % 3 : gewaehlt;
                const int typ = markiert[std::rand() % markiert.size()];
                // Root is 50 plus a remainder from 0 to 19, the same 50 to 69 range the
                // single-type test checks.
                const int grundton = 50 + std::rand() % 20;
                // The inversion is drawn last, and only when allowed: three for types below 4,
                // four for the rest.
                const int umkehrung = mit_umkehrungen ? std::rand() % (typ < 4 ? 3 : 4) : 0;
                // Builds the expected protocol by playing the same chord at velocity 100 through a
                // `midispieler`, so the test does not restate note timings.
                const auto akkord = [&](int art) {
                    return protokoll_von([&](midispieler& s) {
                        s.spiele_akkord(grundton, 100, typ, umkehrung, art);
                    });
                };
                aufnahme.leeren();
                naechster();
                ASSERT_EQ(dialog->aktueller_akkordtyp(), typ);
                ASSERT_EQ(dialog->aktueller_grundton(), grundton);
                ASSERT_EQ(dialog->aktuelle_umkehrung(), umkehrung);
                ASSERT_EQ(aufnahme.protokoll(), akkord(modus));

                // A repetition in a new second reseeds and draws one value, for its mode only,
                // even when the mode is fixed.
                ++sekunde;
                std::srand(static_cast<unsigned>(sekunde));
                const int wiederholt = gewaehlt == 3 ? std::rand() % 3 : gewaehlt;
                aufnahme.leeren();
                wiederholen();
                ASSERT_EQ(aufnahme.protokoll(), akkord(wiederholt));
            }
        }
    }
}

// With nothing marked, the press plays nothing and leaves the stored chord. Type 3 on the stored
// root then repeats as g, g+3, g+6.
TEST_F(akkordtrainer_test, nothing_marked_plays_nothing_and_keeps_the_chord) {
    markiere({3});
    naechster();
    const int g = dialog->aktueller_grundton();
    markiere({});
    aufnahme.leeren();
    ++sekunde;
    naechster();
    EXPECT_TRUE(aufnahme.ereignisse().empty());
    EXPECT_EQ(dialog->aktueller_grundton(), g);
    EXPECT_EQ(dialog->aktueller_akkordtyp(), 3);
    wiederholen();
    EXPECT_EQ(letzte_phrase().starts, (std::vector<int>{g, g + 3, g + 6}));
}

// A fresh dialog stores type 0 in root position. An answer with no type selected is never right.
// Judging plays no sound.
TEST_F(akkordtrainer_test, a_fresh_dialog_judges_dur_in_root_position_right) {
    antworte(0, 0, wxS("Akkordtyp richtig!Umkehrung richtig!"));
    antworte(1, 0, wxS("Akkordtyp falsch!Umkehrung richtig!"));
    antworte(0, 1, wxS("Akkordtyp richtig!Umkehrung falsch!"));
    antworte(wxNOT_FOUND, 3, wxS("Akkordtyp falsch!Umkehrung falsch!"));
    EXPECT_TRUE(aufnahme.ereignisse().empty());
}

// Inversion 0 cannot tell a right inversion from a wrong one, so up to 50 draws run until the
// stored inversion is at least 1. `anderer` is the next type, wrapping around: typ 10 gives 0.
TEST_F(akkordtrainer_test, type_and_inversion_are_judged_on_their_own) {
    umkehrungen()->SetValue(true);
    for (int typ : {0, 3, 4, 8, 10}) {
        markiere({typ});
        int u = -1;
        for (int i = 0; i < 50 && u < 1; ++i) {  // draw until an inverted chord comes
            ++sekunde;
            naechster();
            u = dialog->aktuelle_umkehrung();
        }
        ASSERT_GE(u, 1);
        const int anderer = (typ + 1) % 11;
        antworte(typ, u, wxS("Akkordtyp richtig!Umkehrung richtig!"));
        antworte(typ, 0, wxS("Akkordtyp richtig!Umkehrung falsch!"));
        antworte(anderer, u, wxS("Akkordtyp falsch!Umkehrung richtig!"));
        antworte(anderer, 0, wxS("Akkordtyp falsch!Umkehrung falsch!"));
        antworte(wxNOT_FOUND, u, wxS("Akkordtyp falsch!Umkehrung richtig!"));
        // A triad's "Dritte Umk" is never right.
        if (typ < 4) {
            antworte(typ, 3, wxS("Akkordtyp richtig!Umkehrung falsch!"));
        }
    }
}

// Type 2's inversions sound alike, so every inversion is judged right, even when the type answered
// is wrong.
TEST_F(akkordtrainer_test, an_augmented_triad_takes_any_inversion_as_right) {
    markiere({2});
    umkehrungen()->SetValue(true);
    naechster();
    for (int stellung = 0; stellung < 4; ++stellung) {
        antworte(2, stellung, wxS("Akkordtyp richtig!Umkehrung richtig!"));
        antworte(8, stellung, wxS("Akkordtyp falsch!Umkehrung richtig!"));
    }
}

// Without inversions the stored inversion is always 0, so only "Grundstellung" is right.
TEST_F(akkordtrainer_test, without_inversions_only_root_position_is_right) {
    markiere({8});
    naechster();
    antworte(8, 0, wxS("Akkordtyp richtig!Umkehrung richtig!"));
    for (int stellung = 1; stellung < 4; ++stellung) {
        antworte(8, stellung, wxS("Akkordtyp richtig!Umkehrung falsch!"));
    }
}

}  // namespace

namespace {

// The dialog listens on the char hook: a key other than Escape leaves it shown, and Escape hides
// it as the close box does.
TEST_F(akkordtrainer_test, escape_closes_the_trainer_like_its_close_box) {
    dialog->Show();
    wxKeyEvent andere(wxEVT_CHAR_HOOK);
    andere.m_keyCode = 'A';
    dialog->ProcessWindowEvent(andere);
    EXPECT_TRUE(dialog->IsShown());
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    dialog->ProcessWindowEvent(escape);
    EXPECT_FALSE(dialog->IsShown());
}

}  // namespace
