// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <wx/frame.h>

// The main window: a menu bar over an empty client area. Its commands open
// the two trainers and the choice of the MIDI output.
class kompas_hauptfenster : public wxFrame {
public:
    kompas_hauptfenster() = default;
    kompas_hauptfenster(wxWindow* parent, wxWindowID id, const wxString& titel,
                        const wxPoint& position, const wxSize& groesse, long stil);

    void oeffne_intervalltrainer(wxCommandEvent& ereignis);
    void oeffne_akkordtrainer(wxCommandEvent& ereignis);
    void waehle_midigeraet(wxCommandEvent& ereignis);

private:
    void menues_erzeugen();

    wxDECLARE_DYNAMIC_CLASS(kompas_hauptfenster);
    wxDECLARE_EVENT_TABLE();
};
