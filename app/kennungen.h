// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <wx/toplevel.h>

// Window identifiers of the main window and what it opens.
enum {
    ID_HAUPTFENSTER = 10000,
    ID_INTERVALLTRAINER = 10002,
    ID_MENU_INTERVALLE = 10018,
    ID_AKKORDTRAINER = 10024,
    ID_MENU_MIDI_EINSTELLUNGEN = 10025,
    ID_MENU_AKKORDE = 10043,
};

// Title bar with system menu and close box, resizable border; no minimise or
// maximise box. Used by the main window and both trainers.
constexpr long fensterstil = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER;
