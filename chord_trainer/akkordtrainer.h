// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include <wx/dialog.h>

class wxCheckBox;
class wxListBox;
class wxRadioBox;

// The chord exercise: the user marks chord types, hears a random chord of
// them, optionally inverted, and names its type and inversion.
class akkordtrainer : public wxDialog {
public:
    akkordtrainer() = default;
    akkordtrainer(wxWindow* parent, wxWindowID id, const wxString& titel, const wxPoint& position,
                  const wxSize& groesse, long stil);

    bool Create(wxWindow* parent, wxWindowID id, const wxString& titel, const wxPoint& position,
                const wxSize& groesse, long stil);

    void naechster_akkord(wxCommandEvent& ereignis);
    void wiederholen(wxCommandEvent& ereignis);
    void pruefen(wxCommandEvent& ereignis);

    int32_t aktueller_grundton() const { return grundton; }
    int32_t aktueller_akkordtyp() const { return akkordtyp; }
    int32_t aktuelle_umkehrung() const { return umkehrung; }

private:
    void erzeuge_steuerelemente();
    void akkord_vorspielen(int spielart);

    wxListBox* akkordauswahl = nullptr;
    wxCheckBox* umkehrungen_zulassen = nullptr;
    wxRadioBox* spielart_wahl = nullptr;
    wxListBox* akkordtyp_antwort = nullptr;
    wxRadioBox* umkehrung_antwort = nullptr;
    int32_t grundton = 0;   // MIDI key of the current chord's root
    int32_t akkordtyp = 0;  // row of the chord table
    int32_t umkehrung = 0;  // how many of its lowest notes are raised an octave

    wxDECLARE_DYNAMIC_CLASS(akkordtrainer);
    wxDECLARE_EVENT_TABLE();
};
