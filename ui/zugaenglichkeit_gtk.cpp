// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtk/gtk.h>
#include <wx/listbox.h>
#include <wx/window.h>

#include "ui/zugaenglichkeit.h"

namespace {

// The widget a screen reader announces: for a list box the tree view
// inside its scrolled window, not the scrolled window.
GtkWidget* angesagt(wxWindow& steuerelement) {
    if (auto* liste = dynamic_cast<wxListBox*>(&steuerelement)) {
        return GTK_WIDGET(liste->m_treeview);
    }
    return steuerelement.GetHandle();
}

}  // namespace

void zugaenglich_benennen(wxWindow& steuerelement, const wxString& name, wxWindow* beschriftung) {
    AtkObject* objekt = gtk_widget_get_accessible(angesagt(steuerelement));
    atk_object_set_name(objekt, name.utf8_str());
    if (beschriftung) {
        AtkObject* text = gtk_widget_get_accessible(beschriftung->GetHandle());
        atk_object_add_relationship(objekt, ATK_RELATION_LABELLED_BY, text);
        atk_object_add_relationship(text, ATK_RELATION_LABEL_FOR, objekt);
    }
}
