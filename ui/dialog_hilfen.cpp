#include "ui/dialog_hilfen.h"

#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/sizer.h>

#include <algorithm>

std::vector<int> markierte_eintraege(const wxListBox& liste) {
    wxArrayInt auswahl;
    liste.GetSelections(auswahl);
    std::vector<int> markiert(auswahl.begin(), auswahl.end());
    std::sort(markiert.begin(), markiert.end());
    return markiert;
}

void dialog_fertigstellen(wxDialog& dialog, wxWindow& erstes_steuerelement) {
    erstes_steuerelement.SetFocus();
    dialog.GetSizer()->Fit(&dialog);
    dialog.GetSizer()->SetSizeHints(&dialog);
    dialog.Centre(wxBOTH);
}
