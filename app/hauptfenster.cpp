// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/hauptfenster.h"

#include <wx/menu.h>

#include "app/kennungen.h"
#include "chord_trainer/akkordtrainer.h"
#include "interval_trainer/intervalltrainer.h"
#include "ui/uebersetzung.h"

wxIMPLEMENT_DYNAMIC_CLASS(kompas_hauptfenster, wxFrame);

// clang-format off
wxBEGIN_EVENT_TABLE(kompas_hauptfenster, wxFrame)
    EVT_MENU(ID_MENU_INTERVALLE, kompas_hauptfenster::oeffne_intervalltrainer)
    EVT_MENU(ID_MENU_AKKORDE, kompas_hauptfenster::oeffne_akkordtrainer)
    EVT_MENU(ID_MENU_MIDI_EINSTELLUNGEN, kompas_hauptfenster::waehle_midigeraet)
wxEND_EVENT_TABLE();
// clang-format on

kompas_hauptfenster::kompas_hauptfenster(wxWindow* parent, wxWindowID id, const wxString& titel,
                                         const wxPoint& position, const wxSize& groesse,
                                         long stil) {
    wxFrame::Create(parent, id, titel, position, groesse, stil, wxASCII_STR(wxFrameNameStr));
    menues_erzeugen();
    // Always shown centred, whatever position it was created at.
    Centre(wxBOTH);
}

void kompas_hauptfenster::menues_erzeugen() {
    auto* leiste = new wxMenuBar();
    auto* datei = new wxMenu();
    leiste->Append(datei, uebersetzt(L"Datei"));
    auto* training = new wxMenu();
    training->Append(ID_MENU_INTERVALLE, uebersetzt(L"Intervalle"), wxEmptyString, wxITEM_NORMAL);
    training->Append(ID_MENU_AKKORDE, uebersetzt(L"Akkorde"), wxEmptyString, wxITEM_NORMAL);
    leiste->Append(training, uebersetzt(L"Training"));
    auto* einstellungen = new wxMenu();
    einstellungen->Append(ID_MENU_MIDI_EINSTELLUNGEN, uebersetzt(L"MIDI-Einstellungen"),
                          wxEmptyString, wxITEM_NORMAL);
    leiste->Append(einstellungen, uebersetzt(L"Einstellungen"));
    SetMenuBar(leiste);
}

void kompas_hauptfenster::oeffne_intervalltrainer(wxCommandEvent&) {
    Intervalltrainer trainer(this, ID_INTERVALLTRAINER, uebersetzt(L"Intervalltrainer"),
                             wxDefaultPosition, wxSize(400, 300), fensterstil);
    trainer.ShowModal();
}

void kompas_hauptfenster::oeffne_akkordtrainer(wxCommandEvent&) {
    akkordtrainer trainer(this, ID_AKKORDTRAINER, uebersetzt(L"Akkorde Erkennen"),
                          wxDefaultPosition, wxSize(400, 300), fensterstil);
    trainer.ShowModal();
}
