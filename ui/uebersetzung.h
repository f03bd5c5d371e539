#pragma once

#include <wx/string.h>

// The text in the user's language: the current locale's translation of the
// German literal from the catalog "kompas", or the literal itself.
wxString uebersetzt(const wxString& deutsch);
