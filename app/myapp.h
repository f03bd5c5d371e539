#pragma once

#include <wx/app.h>
#include <wx/intl.h>

class MyApp : public wxApp {
public:
    bool OnInit() override;

private:
    wxLocale locale_;  // lives as long as the program, so translations stay available
};
