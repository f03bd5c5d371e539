#pragma once

#include <wx/eventfilter.h>

// Gives the keyboard to every window the program shows, and back to the main
// window when a dialog goes. A desktop's window manager does this by itself;
// on a bare X server (no window manager) the keys would otherwise stay with
// a window that no longer takes them.
class tastaturfokus : public wxEventFilter {
public:
    int FilterEvent(wxEvent& ereignis) override;
};
