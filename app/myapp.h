// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <wx/app.h>
#include <wx/intl.h>

class MyApp : public wxApp {
public:
    // Names the program after its desktop entry before the toolkit starts.
    MyApp();
    bool OnInit() override;

private:
    // Sees every event first: keeps the keyboard with the window in front.
    int FilterEvent(wxEvent& ereignis) override;

    wxLocale locale_;  // lives as long as the program, so translations stay available
};
