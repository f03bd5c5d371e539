#pragma once

#include <wx/app.h>
#include <wx/intl.h>

#include "ui/tastaturfokus.h"

class MyApp : public wxApp {
public:
    bool OnInit() override;

private:
    int OnExit() override;

    wxLocale locale_;  // lives as long as the program, so translations stay available
    tastaturfokus tastatur_;
};
