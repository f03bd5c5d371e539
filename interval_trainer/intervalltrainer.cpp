// SPDX-License-Identifier: GPL-3.0-or-later
#include "interval_trainer/intervalltrainer.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include <utility>
#include <vector>

#include "midi/midispieler.h"
#include "midi/vorspielen.h"
#include "midi/zufall.h"
#include "ui/dialog_hilfen.h"
#include "ui/uebersetzung.h"
#include "ui/zugaenglichkeit.h"

namespace {

// Runs the interval ear-training dialog. The table of intervals is indexed by semitones; it
// supplies the selection list's entries and the answer buttons, with their identifiers. "Nächstes
// Intervall!" draws a semitone count from the marked rows and a starting key, stores them, and
// plays both notes in the chosen play style. "Wiederholen" replays the stored pair. Each answer
// button's identifier is routed in the event table to antwort with the button's semitone count,
// and antwort_pruefen compares that count with the stored interval.
enum {
    ID_ANFANGSTON = 10000,
    ID_INTERVALLAUSWAHL = 10001,
    ID_BIS = 10003,
    ID_NAECHSTES = 10019,
    ID_WIEDERHOLEN = 10020,
    ID_SPIELART = 10026,
};

// One row per interval: the selection list's text, the answer button's label, and the identifier
// the event table binds to that interval.
struct intervall_eintrag {
    const wchar_t* listeneintrag;
    const wchar_t* knopf;
    int knopf_id;
};

// Index = semitones. The list spells two intervals differently from the
// buttons, and the button identifiers do not follow interval order.
const intervall_eintrag intervalle[] = {
    {L"Prime", L"Prime", 10004},
    {L"kl. Sekunde", L"kl. Sekunde", 10005},
    {L"gr. Sekune", L"gr. Sekunde", 10006},
    {L"kl. Terz", L"kl. Terz", 10007},
    {L"gr. Terz", L"gr. Terz", 10008},
    {L"Quarte", L"reine Quarte", 10009},
    {L"Tritonus", L"Tritonus", 10016},
    {L"Quinte", L"Quinte", 10010},
    {L"kl. Sexte", L"kl. Sexte", 10011},
    {L"gr. Sexte", L"gr. Sexte", 10012},
    {L"kl. Septime", L"kl. Septime", 10013},
    {L"gr. Septime", L"gr. Septime", 10014},
    {L"Oktave", L"Oktave", 10015},
    {L"kl. None", L"kl. None", 10017},
    {L"gr. None", L"gr. None", 10021},
    {L"kl. Dezime", L"kl. Dezime", 10022},
    {L"gr. Dezime", L"gr. Dezime", 10023},
};
// Must equal the number of rows in intervalle; it also closes the last button row.
constexpr int anzahl_intervalle = 17;

// The answer buttons stand in three rows: six, five and six.
constexpr int reihenanfaenge[] = {0, 6, 11, anzahl_intervalle};

// Starting keys begin at 50 and are offset by a draw over anzahl_anfangstoene values.
constexpr int32_t tiefster_anfangston = 50;
constexpr int anzahl_anfangstoene = 20;
constexpr int32_t notendauer = 100;  // one second at the player's time unit

// The static texts take their best size as minimum; the toolkit does so for
// every item now, the flag of older versions is zero.
constexpr int beste_groesse = 0;

}  // namespace

// Each button identifier in the event table must sit beside antwort with its row's semitone count;
// Tritonus, for example, is 10016 with antwort<6>.
wxIMPLEMENT_DYNAMIC_CLASS(Intervalltrainer, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(Intervalltrainer, wxDialog)
    EVT_BUTTON(ID_NAECHSTES, Intervalltrainer::naechstes_intervall)
    EVT_BUTTON(ID_WIEDERHOLEN, Intervalltrainer::wiederholen)
    EVT_BUTTON(10004, Intervalltrainer::antwort<0>)
    EVT_BUTTON(10005, Intervalltrainer::antwort<1>)
    EVT_BUTTON(10006, Intervalltrainer::antwort<2>)
    EVT_BUTTON(10007, Intervalltrainer::antwort<3>)
    EVT_BUTTON(10008, Intervalltrainer::antwort<4>)
    EVT_BUTTON(10009, Intervalltrainer::antwort<5>)
    EVT_BUTTON(10016, Intervalltrainer::antwort<6>)
    EVT_BUTTON(10010, Intervalltrainer::antwort<7>)
    EVT_BUTTON(10011, Intervalltrainer::antwort<8>)
    EVT_BUTTON(10012, Intervalltrainer::antwort<9>)
    EVT_BUTTON(10013, Intervalltrainer::antwort<10>)
    EVT_BUTTON(10014, Intervalltrainer::antwort<11>)
    EVT_BUTTON(10015, Intervalltrainer::antwort<12>)
    EVT_BUTTON(10017, Intervalltrainer::antwort<13>)
    EVT_BUTTON(10021, Intervalltrainer::antwort<14>)
    EVT_BUTTON(10022, Intervalltrainer::antwort<15>)
    EVT_BUTTON(10023, Intervalltrainer::antwort<16>)
wxEND_EVENT_TABLE();
// clang-format on

Intervalltrainer::Intervalltrainer(wxWindow* parent, wxWindowID id, const wxString& titel,
                                   const wxPoint& position, const wxSize& groesse, long stil) {
    // All setup happens in Create, so two-step construction and this constructor end up alike.
    Create(parent, id, titel, position, groesse, stil);
}

bool Intervalltrainer::Create(wxWindow* parent, wxWindowID id, const wxString& titel,
                              const wxPoint& position, const wxSize& groesse, long stil) {
    // Resets the current interval, the starting key and the control pointers, so Create starts
    // from the state of a new dialog.
    aktuelles_intervall = 0;
    anfangston = 0;
    intervallauswahl = nullptr;
    spielart_wahl = nullptr;
    // Stops command events from this dialog's controls from travelling on to the parent window.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, titel, position, groesse, stil, wxASCII_STR(wxDialogNameStr));
    erzeuge_steuerelemente();
    // Takes the interval list, which exists only after erzeuge_steuerelemente.
    dialog_fertigstellen(*this, *intervallauswahl);
    return true;
}

void Intervalltrainer::erzeuge_steuerelemente() {
    const int mitte_h = wxALIGN_CENTER_HORIZONTAL | wxALL;
    const int mitte_v = wxALIGN_CENTER_VERTICAL | wxALL;

    auto* oben = new wxBoxSizer(wxVERTICAL);
    SetSizer(oben);

    auto* reihe1 = new wxBoxSizer(wxHORIZONTAL);
    oben->Add(reihe1, 0, mitte_h, 5);

    wxArrayString eintraege;
    for (const intervall_eintrag& i : intervalle) {
        // Entries are added in table order, so a list row index equals the interval's semitone
        // count.
        eintraege.Add(uebersetzt(i.listeneintrag));
    }
    intervallauswahl = new wxListBox(this, ID_INTERVALLAUSWAHL, wxDefaultPosition, wxDefaultSize,
                                     eintraege, wxLB_EXTENDED);
    zugaenglich_benennen(*intervallauswahl, uebersetzt(L"Intervalle zum Üben"));
    reihe1->Add(intervallauswahl, 0, mitte_v, 5);

    auto* spalte_a = new wxBoxSizer(wxVERTICAL);
    reihe1->Add(spalte_a, 0, mitte_v, 5);
    // Two spin controls, each under its label, which a screen reader names
    // it by.
    for (const auto& [beschriftung, id] :
         {std::pair{L"Anfangston von:", ID_ANFANGSTON}, std::pair{L"Bis:", ID_BIS}}) {
        auto* text = new wxStaticText(this, wxID_STATIC, uebersetzt(beschriftung));
        spalte_a->Add(text, 0, mitte_h | beste_groesse, 5);
        // Each spin control ranges from 0 to 100 and starts at 0.
        auto* zahl = new wxSpinCtrl(this, id, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                    wxSP_ARROW_KEYS, 0, 100, 0, wxS("wxSpinCtrl"));
        // The label's own text becomes the control's name, and the label is passed as well.
        zugaenglich_benennen(*zahl, text->GetLabel(), text);
        spalte_a->Add(zahl, 0, mitte_h, 5);
    }

    auto* spalte_b = new wxBoxSizer(wxVERTICAL);
    reihe1->Add(spalte_b, 0, wxGROW | wxALL, 5);
    spalte_b->Add(new wxButton(this, ID_NAECHSTES, uebersetzt(L"Nächstes Intervall!")), 0, mitte_h,
                  5);
    spalte_b->Add(new wxButton(this, ID_WIEDERHOLEN, uebersetzt(L"Wiederholen")), 0, mitte_h, 5);
    spielart_wahl = spielart_wahl_erzeugen(*this, ID_SPIELART);
    spalte_b->Add(spielart_wahl, 0, mitte_h, 5);

    for (int reihe = 0; reihe < 3; ++reihe) {
        auto* knoepfe = new wxBoxSizer(wxHORIZONTAL);
        oben->Add(knoepfe, 0, mitte_h, 5);
        for (int i = reihenanfaenge[reihe]; i < reihenanfaenge[reihe + 1]; ++i) {
            // Each button carries its row's identifier, which the event table maps to the answer
            // for that semitone count.
            knoepfe->Add(
                new wxButton(this, intervalle[i].knopf_id, uebersetzt(intervalle[i].knopf)), 0,
                mitte_v, 5);
        }
    }

    // wxID_OK is handled by wxDialog itself, which closes the dialog.
    oben->Add(new wxButton(this, wxID_OK, uebersetzt(L"&OK")), 0, mitte_h, 5);
}

void Intervalltrainer::intervall_vorspielen(int spielart) {
    midispieler spieler;
    // Both notes last notendauer; with anfangston 55 and an interval of 7 semitones, keys 55 and
    // 62 are played.
    kompas::vorspielen(spieler,
                       {{anfangston, notendauer}, {anfangston + aktuelles_intervall, notendauer}},
                       spielart);
}

void Intervalltrainer::naechstes_intervall(wxCommandEvent&) {
    kompas::zufall_saeen();
    const int spielart = kompas::spielart_fuer_jetzt(spielart_wahl->GetSelection());
    const std::vector<int> markiert = markierte_eintraege(*intervallauswahl);
    // With no interval marked, nothing is drawn or played, and an answer is still judged against
    // the previous draw.
    if (markiert.empty()) {
        return;
    }
    // The marked row index is taken as the semitone count.
    aktuelles_intervall = markiert[kompas::zufallszahl(static_cast<int>(markiert.size()))];
    anfangston = tiefster_anfangston + kompas::zufallszahl(anzahl_anfangstoene);
    intervall_vorspielen(spielart);
}

void Intervalltrainer::wiederholen(wxCommandEvent&) {
    // Not seeded again: a repetition continues the last draw's sequence.
    intervall_vorspielen(kompas::spielart_fuer_jetzt(spielart_wahl->GetSelection()));
}

void Intervalltrainer::antwort_pruefen(int32_t intervall) {
    // Before any draw the stored interval is 0, so only the Prime button is judged right.
    const wchar_t* urteil = intervall == aktuelles_intervall ? L"Richtig!" : L"Falsch!";
    wxMessageBox(urteil, wxASCII_STR(wxMessageBoxCaptionStr), wxOK | wxCENTRE, nullptr);
}
