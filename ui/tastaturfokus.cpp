// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/tastaturfokus.h"

#include <wx/app.h>
#include <wx/toplevel.h>

void tastaturfokus_nachfuehren(wxEvent& ereignis) {
    if (ereignis.GetEventType() != wxEVT_SHOW) {
        return;
    }
    auto* fenster = dynamic_cast<wxTopLevelWindow*>(ereignis.GetEventObject());
    if (!fenster) {
        return;
    }
    wxWindow* ziel =
        static_cast<wxShowEvent&>(ereignis).IsShown() ? fenster : wxTheApp->GetTopWindow();
    if (ziel) {
        // Once the window is on the screen, not before; a window that is gone
        // by then takes its request with it.
        ziel->CallAfter([ziel] {
            if (ziel->IsShown()) {
                ziel->Raise();
            }
        });
    }
}
