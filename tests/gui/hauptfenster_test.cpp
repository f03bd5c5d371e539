// SPDX-License-Identifier: GPL-3.0-or-later
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/spinctrl.h>

#include "app/hauptfenster.h"
#include "app/kennungen.h"
#include "chord_trainer/akkordtrainer.h"
#include "interval_trainer/intervalltrainer.h"
#include "tests/plattform/aufnahme_plattform.h"
#include "midi/midigeraet.h"
#include "tests/gui/wx_test.h"

namespace {

// Builds the main window as start-up does, with the recording platform installed and `midigeraet`
// at -1.
class hauptfenster_test : public ::testing::Test {
protected:
    void SetUp() override {
        kompas::plattform_setzen(&aufnahme);
        midigeraet = -1;
        // As start-up creates it: at (50, 50), which centring replaces.
        fenster = new kompas_hauptfenster(nullptr, ID_HAUPTFENSTER, wxS("Klangkompass"),
                                          wxPoint(50, 50), wxSize(450, 340), fensterstil);
    }
    void TearDown() override {
        fenster->Destroy();
        kompas::plattform_setzen(nullptr);
    }

    kompas::aufnahme_plattform aufnahme;
    kompas_hauptfenster* fenster = nullptr;
};

// The requested 450×340 is the outer size. The window is centred on its display, compared by
// centre point because the position (50, 50) given at creation is replaced.
TEST_F(hauptfenster_test, is_centred_on_the_screen_with_its_outer_size) {
    EXPECT_EQ(fenster->GetSize(), wxSize(450, 340));
    const wxRect bildschirm = wxDisplay(fenster).GetGeometry();
    EXPECT_EQ(mitte(fenster->GetRect()), mitte(bildschirm));
    EXPECT_EQ(fenster->GetId(), ID_HAUPTFENSTER);
    EXPECT_EQ(fenster->GetTitle(), wxString(wxS("Klangkompass")));
    EXPECT_EQ(fenster->GetName(), wxString(wxASCII_STR(wxFrameNameStr)));
}

// wxCLIP_CHILDREN is checked as absent along with the minimise and maximise boxes.
TEST_F(hauptfenster_test, has_a_close_box_and_a_resizable_border_but_no_minimise_or_maximise_box) {
    const long stil = fenster->GetWindowStyleFlag();
    for (long da : {wxCAPTION, wxSYSTEM_MENU, wxCLOSE_BOX, wxRESIZE_BORDER}) {
        EXPECT_TRUE(stil & da) << std::hex << da;
    }
    for (long fehlt : {wxMINIMIZE_BOX, wxMAXIMIZE_BOX, wxCLIP_CHILDREN}) {
        EXPECT_FALSE(stil & fehlt) << std::hex << fehlt;
    }
}

// "Datei" exists but holds no items. Trainers sit under "Training" and the port choice under
// "Einstellungen", each item with the id listed here.
TEST_F(hauptfenster_test, menus_and_items_in_order_with_their_identifiers) {
    wxMenuBar* leiste = fenster->GetMenuBar();
    ASSERT_NE(leiste, nullptr);
    ASSERT_EQ(leiste->GetMenuCount(), 3u);
    EXPECT_EQ(leiste->GetMenuLabel(0), wxString(wxS("Datei")));
    EXPECT_EQ(leiste->GetMenuLabel(1), wxString(wxS("Training")));
    EXPECT_EQ(leiste->GetMenuLabel(2), wxString(wxS("Einstellungen")));

    EXPECT_EQ(leiste->GetMenu(0)->GetMenuItemCount(), 0u);

    struct eintrag {
        int id;
        const char* text;
    };
    const std::vector<std::vector<eintrag>> erwartet = {
        {}, {{10018, "Intervalle"}, {10043, "Akkorde"}}, {{10025, "MIDI-Einstellungen"}}};
    for (size_t m = 0; m < 3; ++m) {
        const wxMenuItemList& items = leiste->GetMenu(m)->GetMenuItems();
        ASSERT_EQ(items.size(), erwartet[m].size());
        size_t i = 0;
        for (wxMenuItem* item : items) {
            EXPECT_EQ(item->GetId(), erwartet[m][i].id);
            // Plain labels: no mnemonic, no accelerator.
            EXPECT_EQ(item->GetItemLabel(), wxString::FromUTF8(erwartet[m][i].text));
            EXPECT_EQ(item->GetKind(), wxITEM_NORMAL);
            EXPECT_TRUE(item->GetHelp().empty());
            EXPECT_FALSE(item->IsSubMenu());
            ++i;
        }
    }
}

// wx's class-name registry makes the frame with its default constructor; no native window exists,
// so the handle is null.
TEST_F(hauptfenster_test, is_creatable_by_class_name_without_a_window) {
    wxObject* objekt = wxCreateDynamicObject(wxS("kompas_hauptfenster"));
    ASSERT_NE(objekt, nullptr);
    auto* frame = dynamic_cast<wxFrame*>(objekt);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetHandle(), nullptr);
    delete objekt;
}

// Counts only direct children that are dialogs; the trainer tests use it to show a modal trainer
// was gone once its run ended.
int offene_dialoge(wxWindow* fenster) {
    int anzahl = 0;
    for (wxWindow* kind : fenster->GetChildren()) {
        anzahl += dynamic_cast<wxDialog*>(kind) ? 1 : 0;
    }
    return anzahl;
}

void waehle(wxFrame* fenster, int id) {
    wxCommandEvent ereignis(wxEVT_MENU, id);
    fenster->ProcessWindowEvent(ereignis);
}

// The dialog must not keep the 400×300 its creation asks for, which shows it was fitted to its
// contents.
template <class Dialog>
void pruefe_trainer(Dialog* dialog, kompas_hauptfenster* fenster, int id, const wchar_t* titel) {
    EXPECT_EQ(dialog->GetId(), id);
    EXPECT_EQ(dialog->GetTitle(), wxString(titel));
    EXPECT_EQ(dialog->GetParent(), fenster);
    const long stil = dialog->GetWindowStyleFlag();
    EXPECT_EQ(stil & (wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
              wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
    EXPECT_FALSE(stil & (wxMINIMIZE_BOX | wxMAXIMIZE_BOX));
    EXPECT_NE(dialog->GetSize(), wxSize(400, 300)) << "the dialog should take its fitted size";
}

// What the user can set in a trainer, control by control in creation order.
std::vector<std::string> einstellungen(wxWindow* dialog) {
    // One line per settable control, for example "10001 marked 0" for a list with nothing
    // selected. A checkbox's state is printed as 0 or 1.
    std::vector<std::string> z;
    for (wxWindow* kind : dialog->GetChildren()) {
        const std::string id = std::to_string(kind->GetId());
        if (auto* liste = dynamic_cast<wxListBox*>(kind)) {
            wxArrayInt gewaehlt;
            z.push_back(id + " marked " + std::to_string(liste->GetSelections(gewaehlt)));
        } else if (auto* box = dynamic_cast<wxRadioBox*>(kind)) {
            z.push_back(id + " choice " + std::to_string(box->GetSelection()));
        } else if (auto* spin = dynamic_cast<wxSpinCtrl*>(kind)) {
            z.push_back(id + " value " + std::to_string(spin->GetValue()));
        } else if (auto* haken = dynamic_cast<wxCheckBox*>(kind)) {
            z.push_back(id + " ticked " + std::to_string(haken->GetValue()));
        }
    }
    return z;
}

// Sets every control away from its start, draws and plays an exercise.
void benutzen(wxWindow* dialog, int spielen) {
    // Moves every control off its start: the list to index 7, radio boxes to choice 2, spin
    // controls to 42, checkboxes ticked. The play button `spielen` is then pressed.
    for (wxWindow* kind : dialog->GetChildren()) {
        if (auto* liste = dynamic_cast<wxListBox*>(kind)) {
            liste->SetSelection(7);
        } else if (auto* box = dynamic_cast<wxRadioBox*>(kind)) {
            box->SetSelection(2);
        } else if (auto* spin = dynamic_cast<wxSpinCtrl*>(kind)) {
            spin->SetValue(42);
        } else if (auto* haken = dynamic_cast<wxCheckBox*>(kind)) {
            haken->SetValue(true);
        }
    }
    druecke(dialog, spielen);
}

// Each opening starts from a freshly built trainer, however the one before
// was left: nothing marked, the first choices, no exercise drawn.
TEST_F(hauptfenster_test, intervalle_runs_a_fresh_interval_trainer_modally_each_time) {
    // Two openings: the second must show the start state again, even though the first left every
    // control changed.
    for (int mal = 0; mal < 2; ++mal) {
        wxTEST_DIALOG(waehle(fenster, ID_MENU_INTERVALLE),
                      erwarte_dialog<Intervalltrainer>([this](Intervalltrainer* d) {
                          pruefe_trainer(d, fenster, 10002, L"Intervalltrainer");
                          EXPECT_EQ(einstellungen(d),
                                    (std::vector<std::string>{"10001 marked 0", "10000 value 0",
                                                              "10003 value 0", "10026 choice 0"}));
                          EXPECT_EQ(d->intervall(), 0);
                          EXPECT_EQ(d->startton(), 0);
                          benutzen(d, 10019);
                          // Selection 7 in the interval list becomes the interval drawn, since it
                          // is the only one marked.
                          EXPECT_EQ(d->intervall(), 7);
                      }));
    }
    // The dialog lived only as long as its handler.
    EXPECT_EQ(offene_dialoge(fenster), 0);
    // Two openings record eight notes in all, four per opening.
    EXPECT_EQ(aufnahme.noten().size(), 8u) << "each opening should have played its interval";
}

TEST_F(hauptfenster_test, akkorde_runs_a_fresh_chord_trainer_modally_each_time) {
    for (int mal = 0; mal < 2; ++mal) {
        wxTEST_DIALOG(waehle(fenster, ID_MENU_AKKORDE),
                      erwarte_dialog<akkordtrainer>([this](akkordtrainer* d) {
                          pruefe_trainer(d, fenster, 10024, L"Akkorde Erkennen");
                          EXPECT_EQ(einstellungen(d),
                                    (std::vector<std::string>{"10001 marked 0", "10000 ticked 0",
                                                              "10002 choice 0", "10040 marked 0",
                                                              "10041 choice 0"}));
                          EXPECT_EQ(d->aktueller_grundton(), 0);
                          EXPECT_EQ(d->aktueller_akkordtyp(), 0);
                          EXPECT_EQ(d->aktuelle_umkehrung(), 0);
                          benutzen(d, 10038);
                          // Type 7 is the only one marked, so it is the type drawn; the root must
                          // be 50 or higher.
                          EXPECT_EQ(d->aktueller_akkordtyp(), 7);
                          EXPECT_GE(d->aktueller_grundton(), 50);
                      }));
    }
    EXPECT_EQ(offene_dialoge(fenster), 0);
    // Two openings record sixteen notes in all, eight per chord played.
    EXPECT_EQ(aufnahme.noten().size(), 16u) << "each opening should have played its chord";
}

}  // namespace
