// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include <wx/dialog.h>

class wxListBox;
class wxRadioBox;

// The interval exercise: the user marks intervals, hears a random one of
// them and names it with one of seventeen answer buttons.
class Intervalltrainer : public wxDialog {
public:
    Intervalltrainer() = default;
    Intervalltrainer(wxWindow* parent, wxWindowID id, const wxString& titel,
                     const wxPoint& position, const wxSize& groesse, long stil);

    bool Create(wxWindow* parent, wxWindowID id, const wxString& titel, const wxPoint& position,
                const wxSize& groesse, long stil);

    void naechstes_intervall(wxCommandEvent& ereignis);
    void wiederholen(wxCommandEvent& ereignis);
    void antwort_pruefen(int32_t intervall);

    int32_t intervall() const { return aktuelles_intervall; }
    int32_t startton() const { return anfangston; }

private:
    void erzeuge_steuerelemente();
    void intervall_vorspielen(int spielart);

    // One handler per answer button, checking its interval.
    template <int32_t intervall>
    void antwort(wxCommandEvent&) {
        antwort_pruefen(intervall);
    }

    wxListBox* intervallauswahl = nullptr;
    wxRadioBox* spielart_wahl = nullptr;
    int32_t aktuelles_intervall = 0;  // semitones of the interval last drawn
    int32_t anfangston = 0;           // MIDI key of its lower note

    wxDECLARE_DYNAMIC_CLASS(Intervalltrainer);
    wxDECLARE_EVENT_TABLE();
};
