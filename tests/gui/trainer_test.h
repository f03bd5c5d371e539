// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include "app/hauptfenster.h"
#include "app/kennungen.h"
#include "midi/midigeraet.h"
#include "midi/midispieler.h"
#include "midi/zufall.h"
#include "tests/gui/wx_test.h"
#include "tests/plattform/aufnahme_plattform.h"

// A trainer dialog over a main window, playing on the recording platform,
// with a clock the test sets: `sekunde` is what seeds the generator.
template <class Dialog>
class trainer_test : public ::testing::Test {
protected:
    static inline std::time_t sekunde = 1'000'000;
    static std::time_t test_uhr() { return sekunde; }

    void SetUp() override {
        aufnahme.ports_setzen({std::string("A")});
        kompas::plattform_setzen(&aufnahme);
        kompas::uhr_setzen(test_uhr);
        midigeraet = -1;
        hauptfenster = new kompas_hauptfenster(nullptr, ID_HAUPTFENSTER, wxS("Klangkompass"),
                                               wxPoint(50, 50), wxSize(450, 340), fensterstil);
        dialog = neuer_dialog();
    }
    void TearDown() override {
        delete dialog;
        hauptfenster->Destroy();
        kompas::uhr_setzen(nullptr);
        kompas::plattform_setzen(nullptr);
        EXPECT_EQ(aufnahme.offene_ports(), 0);
    }

    virtual Dialog* neuer_dialog() = 0;

    // Opened at its fitted size (not the 400 x 300 asked for), which is also
    // its minimum size, centred on the main window.
    void pruefe_groesse_und_lage() {
        EXPECT_EQ(dialog->GetSize(), dialog->GetMinSize());
        EXPECT_EQ(dialog->GetSize(), dialog->GetBestSize());
        EXPECT_NE(dialog->GetSize(), wxSize(400, 300));
        const wxPoint d = mitte(dialog->GetRect()), f = mitte(hauptfenster->GetRect());
        EXPECT_NEAR(d.x, f.x, 1);
        EXPECT_NEAR(d.y, f.y, 1);
    }
    // The toolkit can create the class by its name, without a window.
    static void pruefe_erzeugbar(const wxString& klassenname) {
        wxObject* objekt = wxCreateDynamicObject(klassenname);
        ASSERT_NE(dynamic_cast<Dialog*>(objekt), nullptr);
        EXPECT_EQ(dynamic_cast<wxWindow*>(objekt)->GetHandle(), nullptr);
        delete objekt;
    }

    // The keys started and the play mode of the last phrase recorded:
    // 2 when every start came before the first wait, else 0 or 1 by the
    // order of the first two starts (for phrases whose keys differ and that
    // ascend in sequence order: no inversions).
    struct phrase {
        std::vector<int> starts;
        int spielart = -1;
    };
    phrase letzte_phrase() const {
        phrase p;
        bool gewartet = false, vor_dem_warten = true;
        for (const auto& e : aufnahme.ereignisse()) {
            if (e.was == kompas::ereignis::art::oeffnen) {
                p = phrase();
                gewartet = false;
                vor_dem_warten = true;
            } else if (e.was == kompas::ereignis::art::warten) {
                gewartet = true;
            } else if (e.was == kompas::ereignis::art::senden && (e.nachricht >> 16) != 0) {
                p.starts.push_back(static_cast<int>((e.nachricht >> 8) & 0xFF));
                if (gewartet) {
                    vor_dem_warten = false;
                }
            }
        }
        if (p.starts.size() >= 2) {
            p.spielart = vor_dem_warten ? 2 : (p.starts[0] < p.starts[1] ? 0 : 1);
        }
        return p;
    }

    // What the player itself records for a phrase: the oracle for what a
    // trainer should have played.
    std::vector<std::string> protokoll_von(const std::function<void(midispieler&)>& spielen) {
        kompas::aufnahme_plattform referenz;
        kompas::plattform_setzen(&referenz);
        midispieler spieler;
        spielen(spieler);
        kompas::plattform_setzen(&aufnahme);
        return referenz.protokoll();
    }

    kompas::aufnahme_plattform aufnahme;
    kompas_hauptfenster* hauptfenster = nullptr;
    Dialog* dialog = nullptr;
};

// "<flags> <border> <proportion>" of every item of a sizer, depth first, with
// "[" and "]" around nested sizers and the class of each window.
std::vector<std::string> sizerbaum(wxSizer* sizer);

// What a screen reader is told of a control, from the toolkit's
// accessibility objects: its name, and the text of the label that belongs
// to it (empty when none does, and on Windows, which takes the label
// itself).
struct zugaenglich {
    std::string name, beschriftung;
};
zugaenglich zugaenglich_lesen(wxWindow& steuerelement);
// The controls of a window that the keyboard reaches but that give a screen
// reader no name to speak, by their GTK class (GTK only).
std::vector<std::string> unbenannte_steuerelemente(wxWindow& fenster);
