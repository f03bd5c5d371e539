#pragma once

#include <wx/string.h>

// The text in the user's language: the current locale's translation of the
// German literal from any of its catalogs (the program's "kompas" first, then
// the toolkit's own, which has the stock labels such as "&OK"), or the
// literal itself.
wxString uebersetzt(const wxString& deutsch);
