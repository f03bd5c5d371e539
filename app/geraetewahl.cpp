// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/geraetewahl.h"

#include <wx/msgdlg.h>
#include <wx/textdlg.h>

#include <limits>

#include "app/hauptfenster.h"
#include "midi/midi_plattform.h"
#include "midi/midigeraet.h"

namespace {

// Port names come from the system as UTF-8; a name that is not valid UTF-8
// is shown byte for byte rather than dropped.
wxString portname(const std::string& name) {
    wxString text = wxString::FromUTF8(name);
    if (text.empty() && !name.empty()) {
        text = wxString(name.c_str(), wxConvISO8859_1);
    }
    return text;
}

}  // namespace

wxString portliste_text(const std::vector<std::optional<std::string>>& ports) {
    wxString text;
    for (size_t i = 0; i < ports.size(); ++i) {
        if (ports[i]) {
            text += wxString::Format(wxS("Device ID #%u: %s\r\n"), static_cast<unsigned>(i),
                                     portname(*ports[i]));
        }
    }
    return text;
}

bool geraetenummer_lesen(const wxString& eingabe, int32_t& nummer) {
    long wert = 0;
    if (!eingabe.ToLong(&wert, 10)) {
        return false;
    }
    if (wert < std::numeric_limits<int32_t>::min() || wert > std::numeric_limits<int32_t>::max()) {
        return false;
    }
    nummer = static_cast<int32_t>(wert);
    return true;
}

void kompas_hauptfenster::waehle_midigeraet(wxCommandEvent&) {
    const wxString liste = portliste_text(kompas::plattform().ausgabeports());
    wxMessageBox(liste, wxASCII_STR(wxMessageBoxCaptionStr), wxOK | wxCENTRE, nullptr);
    const wxString eingabe = wxGetTextFromUser(
        L"Geben Sie die Midi-Device-Nummer ein, -1 für MIDI-Mapper!", L"Device festlegen:",
        wxEmptyString, nullptr, wxDefaultCoord, wxDefaultCoord, true);
    geraetenummer_lesen(eingabe, midigeraet);
}
