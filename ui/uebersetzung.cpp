#include "ui/uebersetzung.h"

#include <wx/intl.h>

wxString uebersetzt(const wxString& deutsch) {
    wxLocale* locale = wxGetLocale();
    if (!locale) {
        return deutsch;
    }
    return locale->GetString(deutsch);
}
