// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/uebersetzung.h"

#include <wx/intl.h>

// Without a current wxLocale, for example before one is set up, the German literal is returned
// unchanged.
wxString uebersetzt(const wxString& deutsch) {
    wxLocale* locale = wxGetLocale();
    if (!locale) {
        return deutsch;
    }
    return locale->GetString(deutsch);
}

// `texte` must hold at least `anzahl` pointers; an `anzahl` of zero gives an empty list.
wxArrayString uebersetzte(const wchar_t* const* texte, size_t anzahl) {
    wxArrayString liste;
    for (size_t i = 0; i < anzahl; ++i) {
        liste.Add(uebersetzt(texte[i]));
    }
    return liste;
}
