// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/dialog_hilfen.h"

#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>

#include <algorithm>

#include "ui/uebersetzung.h"

// Gives an empty vector when nothing is marked; the sort keeps the result ascending whatever order
// GetSelections reports the marks in.
std::vector<int> markierte_eintraege(const wxListBox& liste) {
    wxArrayInt auswahl;
    liste.GetSelections(auswahl);
    std::vector<int> markiert(auswahl.begin(), auswahl.end());
    std::sort(markiert.begin(), markiert.end());
    return markiert;
}

// The dialog must already have its sizer, because GetSizer() is used without a null check before
// sizing and setting the minimum.
void dialog_fertigstellen(wxDialog& dialog, wxWindow& erstes_steuerelement) {
    erstes_steuerelement.SetFocus();
    dialog.GetSizer()->Fit(&dialog);
    dialog.GetSizer()->SetSizeHints(&dialog);
    dialog.Centre(wxBOTH);
}

wxRadioBox* spielart_wahl_erzeugen(wxWindow& dialog, wxWindowID id) {
    // A choice's position here is the play-mode index it stands for, so reordering these strings
    // changes which mode each choice selects.
    const wchar_t* const spielarten[] = {L"Aufsteigend", L"Absteigend", L"Gleichzeitig",
                                         L"Gemischt"};
    auto* wahl =
        new wxRadioBox(&dialog, id, uebersetzt(L"Vorspielen:"), wxDefaultPosition, wxDefaultSize,
                       uebersetzte(spielarten, WXSIZEOF(spielarten)), 1, wxRA_SPECIFY_COLS);
    wahl->SetSelection(0);
    return wahl;
}
