// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstddef>

// The text in the user's language: the current locale's translation of the
// German literal from any of its catalogs (the program's "kompas" first, then
// the toolkit's own, which has the stock labels such as "&OK"), or the
// literal itself.
wxString uebersetzt(const wxString& deutsch);

// Each of `anzahl` German literals in the user's language, in their order.
wxArrayString uebersetzte(const wchar_t* const* texte, size_t anzahl);
