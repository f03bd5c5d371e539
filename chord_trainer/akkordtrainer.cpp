// SPDX-License-Identifier: GPL-3.0-or-later
#include "chord_trainer/akkordtrainer.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <vector>

#include "midi/akkordtabelle.h"
#include "midi/midispieler.h"
#include "midi/zufall.h"
#include "ui/dialog_hilfen.h"
#include "ui/uebersetzung.h"
#include "ui/zugaenglichkeit.h"

namespace {

// Runs the chord ear-training dialog. Create lays out a multi-selection list of chord types, an
// inversion checkbox, a play-style choice, and the answer controls. Three members hold the current
// chord: root, chord-table row and inversion. "Nächster Akkord" draws these from the marked types
// and plays the chord, "Wiederholen" plays the stored chord again, and "Prüfen" compares the
// answer list and radio box with them. Until a chord has been drawn, the stored values are zero,
// and checks are judged against those zeros.
enum {
    ID_UMKEHRUNGEN_ZULASSEN = 10000,
    ID_AKKORDAUSWAHL = 10001,
    ID_SPIELART = 10002,
    ID_NAECHSTER = 10038,
    ID_WIEDERHOLEN = 10039,
    ID_AKKORDTYP_ANTWORT = 10040,
    ID_UMKEHRUNG_ANTWORT = 10041,
    ID_PRUEFEN = 10042,
};

// In the order of the chord table: the index is the chord type.
const wchar_t* const akkordtypen[] = {
    L"Dur",           L"Moll",         L"Übermäßig",        L"Vermindert",       L"Dominantsept",
    L"Moll m. kl. 7", L"Dur m. gr. 7", L"Halbverminderter", L"Vollverminderter", L"Überm. Septakk.",
    L"Moll m. gr. 7",
};

// Roots start at key 50 and are offset by a draw over anzahl_grundtoene values.
constexpr int32_t tiefster_grundton = 50;
constexpr int anzahl_grundtoene = 20;
constexpr int32_t notendauer = 100;  // one second at the player's time unit
// An augmented triad sounds the same in every inversion, so any answer counts.
constexpr int32_t uebermaessig = 2;

// OR-ed into the label's sizer flags, where a zero changes nothing.
constexpr int beste_groesse = 0;  // see the interval trainer

}  // namespace

// Dynamic class support lets the dialog be default-constructed and created later through Create.
wxIMPLEMENT_DYNAMIC_CLASS(akkordtrainer, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(akkordtrainer, wxDialog)
    EVT_BUTTON(ID_NAECHSTER, akkordtrainer::naechster_akkord)
    EVT_BUTTON(ID_WIEDERHOLEN, akkordtrainer::wiederholen)
    EVT_BUTTON(ID_PRUEFEN, akkordtrainer::pruefen)
wxEND_EVENT_TABLE();
// clang-format on

akkordtrainer::akkordtrainer(wxWindow* parent, wxWindowID id, const wxString& titel,
                             const wxPoint& position, const wxSize& groesse, long stil) {
    // All setup happens in Create, so two-step construction and this constructor end up alike.
    Create(parent, id, titel, position, groesse, stil);
}

bool akkordtrainer::Create(wxWindow* parent, wxWindowID id, const wxString& titel,
                           const wxPoint& position, const wxSize& groesse, long stil) {
    // Resets the current chord and the control pointers, so a later Create starts from the same
    // state as a new dialog.
    grundton = 0;
    akkordtyp = 0;
    umkehrung = 0;
    akkordauswahl = nullptr;
    umkehrungen_zulassen = nullptr;
    spielart_wahl = nullptr;
    akkordtyp_antwort = nullptr;
    umkehrung_antwort = nullptr;
    // Stops command events from this dialog's controls from travelling on to the parent window.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, titel, position, groesse, stil, wxASCII_STR(wxDialogNameStr));
    // The controls need the dialog as their parent window, so they can only be made after the base
    // Create.
    erzeuge_steuerelemente();
    // Escape leaves the trainer as its close box does; the dialog has no
    // button that would take Escape otherwise.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& taste) {
        if (taste.GetKeyCode() == WXK_ESCAPE) {
            Close();
        } else {
            // Skip passes every other key on to the focused control.
            taste.Skip();
        }
    });
    // Takes the chord-type list, which exists only after erzeuge_steuerelemente.
    dialog_fertigstellen(*this, *akkordauswahl);
    return true;
}

void akkordtrainer::erzeuge_steuerelemente() {
    const int mitte_h = wxALIGN_CENTER_HORIZONTAL | wxALL;
    const int mitte_v = wxALIGN_CENTER_VERTICAL | wxALL;
    // Both lists get the same translated entries in table order, so a row index is the chord type.
    const wxArrayString typen = uebersetzte(akkordtypen, WXSIZEOF(akkordtypen));

    auto* oben = new wxBoxSizer(wxVERTICAL);
    SetSizer(oben);

    auto* reihe1 = new wxBoxSizer(wxHORIZONTAL);
    oben->Add(reihe1, 0, mitte_h, 5);
    auto* spalte_a = new wxBoxSizer(wxVERTICAL);
    reihe1->Add(spalte_a, 0, mitte_v, 5);

    auto* auswahl_text = new wxStaticText(this, wxID_STATIC, uebersetzt(L"Auswahl:"));
    spalte_a->Add(auswahl_text, 0, mitte_h | beste_groesse, 5);
    // Extended selection lets several types be marked for practice; the answer list allows only
    // one.
    akkordauswahl = new wxListBox(this, ID_AKKORDAUSWAHL, wxDefaultPosition, wxDefaultSize, typen,
                                  wxLB_EXTENDED);
    // The two lists hold the same entries: their names tell them apart.
    zugaenglich_benennen(*akkordauswahl, uebersetzt(L"Akkordtypen zum Üben"), auswahl_text);
    spalte_a->Add(akkordauswahl, 0, mitte_h, 5);
    umkehrungen_zulassen =
        new wxCheckBox(this, ID_UMKEHRUNGEN_ZULASSEN, uebersetzt(L"Umkehrungen zulassen"));
    // Off at start, so chords are first drawn in root position only.
    umkehrungen_zulassen->SetValue(false);
    spalte_a->Add(umkehrungen_zulassen, 0, mitte_h, 5);

    spielart_wahl = spielart_wahl_erzeugen(*this, ID_SPIELART);
    reihe1->Add(spielart_wahl, 0, mitte_v, 5);

    oben->Add(
        new wxStaticLine(this, wxID_STATIC, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL), 0,
        wxGROW | wxALL, 5);

    auto* reihe2 = new wxBoxSizer(wxHORIZONTAL);
    oben->Add(reihe2, 0, mitte_h, 5);
    reihe2->Add(new wxButton(this, ID_NAECHSTER, uebersetzt(L"Nächster Akkord")), 0, mitte_v, 5);
    reihe2->Add(new wxButton(this, ID_WIEDERHOLEN, uebersetzt(L"Wiederholen")), 0, mitte_v, 5);

    oben->Add(
        new wxStaticLine(this, wxID_STATIC, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL), 0,
        wxGROW | wxALL, 5);

    auto* reihe3 = new wxBoxSizer(wxHORIZONTAL);
    oben->Add(reihe3, 0, mitte_h, 5);
    akkordtyp_antwort = new wxListBox(this, ID_AKKORDTYP_ANTWORT, wxDefaultPosition, wxDefaultSize,
                                      typen, wxLB_SINGLE);
    zugaenglich_benennen(*akkordtyp_antwort, uebersetzt(L"Gehörter Akkordtyp"));
    reihe3->Add(akkordtyp_antwort, 0, mitte_v, 5);
    const wchar_t* const stellungen[] = {L"Grundstellung", L"Erste Umk.", L"Zweite Umk.",
                                         L"Dritte Umk"};
    umkehrung_antwort = new wxRadioBox(
        this, ID_UMKEHRUNG_ANTWORT, uebersetzt(L"Stellung:"), wxDefaultPosition, wxDefaultSize,
        uebersetzte(stellungen, WXSIZEOF(stellungen)), 1, wxRA_SPECIFY_COLS);
    // Root position is preselected, so an untouched radio box answers 0.
    umkehrung_antwort->SetSelection(0);
    reihe3->Add(umkehrung_antwort, 0, mitte_v, 5);
    reihe3->Add(new wxButton(this, ID_PRUEFEN, uebersetzt(L"Prüfen!")), 0, mitte_v, 5);
}

void akkordtrainer::akkord_vorspielen(int spielart) {
    midispieler spieler;
    // Plays from the stored chord, so a repetition sounds the same root, type and inversion.
    spieler.spiele_akkord(grundton, notendauer, akkordtyp, umkehrung, spielart);
}

void akkordtrainer::naechster_akkord(wxCommandEvent&) {
    kompas::zufall_saeen();
    const int spielart = kompas::spielart_fuer_jetzt(spielart_wahl->GetSelection());
    const std::vector<int> markiert = markierte_eintraege(*akkordauswahl);
    // With no type marked, nothing is drawn or played, and a check still judges the previous
    // chord.
    if (markiert.empty()) {
        return;
    }
    // A marked row index is taken directly as the chord type, which relies on the list following
    // the table order.
    akkordtyp = markiert[kompas::zufallszahl(static_cast<int>(markiert.size()))];
    grundton = tiefster_grundton + kompas::zufallszahl(anzahl_grundtoene);
    if (!umkehrungen_zulassen->GetValue()) {
        umkehrung = 0;
    } else {
        // A triad has three positions, a seventh chord four.
        umkehrung = kompas::zufallszahl(kompas::akkordgroesse(akkordtyp));
    }
    akkord_vorspielen(spielart);
}

void akkordtrainer::wiederholen(wxCommandEvent&) {
    kompas::zufall_saeen();
    akkord_vorspielen(kompas::spielart_fuer_jetzt(spielart_wahl->GetSelection()));
}

void akkordtrainer::pruefen(wxCommandEvent&) {
    // wxNOT_FOUND never equals a table row, so an unanswered type is judged wrong.
    const int typ = akkordtyp_antwort->GetSelection();  // wxNOT_FOUND (-1) when none
    const int stellung = umkehrung_antwort->GetSelection();
    wxString urteil = typ == akkordtyp ? L"Akkordtyp richtig!" : L"Akkordtyp falsch!";
    // With inversions not allowed, umkehrung is 0, so only "Grundstellung" is right unless the
    // chord is augmented.
    urteil += (stellung == umkehrung || akkordtyp == uebermaessig) ? L"Umkehrung richtig!"
                                                                   : L"Umkehrung falsch!";
    wxMessageBox(urteil, wxASCII_STR(wxMessageBoxCaptionStr), wxOK | wxCENTRE, nullptr);
}
