// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/gui/wx_test.h"

#ifdef __WXGTK__
#include <gtk/gtk.h>
#else
#include <windows.h>
// windows.h first: the accessibility header builds on its types.
#include <oleacc.h>
#endif

#include "tests/gui/trainer_test.h"

// Each line is the class name and the id, and then the label only when it is non-empty, so an
// unlabelled control gives "<class> <id>" with no trailing space.
std::vector<std::string> kinder(wxWindow* fenster) {
    std::vector<std::string> zeilen;
    for (wxWindow* kind : fenster->GetChildren()) {
        wxString zeile = kind->GetClassInfo()->GetClassName();
        zeile << wxS(" ") << kind->GetId();
        if (!kind->GetLabel().empty()) {
            zeile << wxS(" ") << kind->GetLabel();
        }
        zeilen.push_back(zeile.utf8_string());
    }
    return zeilen;
}

// Recurses into each nested sizer and prefixes its lines with two spaces. Lines already indented
// by a deeper call get two more, so the indent grows by two spaces per level of nesting.
std::vector<std::string> sizerbaum(wxSizer* sizer) {
    std::vector<std::string> zeilen;
    for (wxSizerItem* item : sizer->GetChildren()) {
        std::string zeile = std::to_string(item->GetFlag()) + " " +
                            std::to_string(item->GetBorder()) + " " +
                            std::to_string(item->GetProportion());
        if (item->IsSizer()) {
            auto* box = dynamic_cast<wxBoxSizer*>(item->GetSizer());
            // Only a vertical box sizer is called vertical. Any other sizer, including one that is
            // not a box sizer at all, is written as horizontal.
            zeile += box && box->GetOrientation() == wxVERTICAL ? " vertical [" : " horizontal [";
            zeilen.push_back(zeile);
            for (const std::string& innen : sizerbaum(item->GetSizer())) {
                zeilen.push_back("  " + innen);
            }
            zeilen.push_back("]");
        } else if (item->IsWindow()) {
            zeilen.push_back(
                zeile + " " +
                wxString(item->GetWindow()->GetClassInfo()->GetClassName()).utf8_string());
        }
    }
    return zeilen;
}

#ifdef __WXGTK__

namespace {

// For a list box, the name is read from its inner tree view (m_treeview) rather than from the
// widget that GetHandle returns.
GtkWidget* angesagt(wxWindow& steuerelement) {
    if (auto* liste = dynamic_cast<wxListBox*>(&steuerelement)) {
        return GTK_WIDGET(liste->m_treeview);
    }
    return steuerelement.GetHandle();
}

std::string name_von(AtkObject* objekt) {
    // A null object and an object without a name both give an empty string, so callers only need
    // to test for empty.
    const char* name = objekt ? atk_object_get_name(objekt) : nullptr;
    return name ? name : "";
}

// A scrolled window hands the keyboard on to its child when the child
// takes it (the tree view of a list box), and never keeps it then.
bool nimmt_tastatur(GtkWidget* widget) {
    if (!gtk_widget_get_can_focus(widget) || !gtk_widget_get_visible(widget)) {
        return false;
    }
    if (GTK_IS_SCROLLED_WINDOW(widget)) {
        GtkWidget* kind = gtk_bin_get_child(GTK_BIN(widget));
        return !kind || !gtk_widget_get_can_focus(kind);
    }
    return true;
}

void unbenannte_sammeln(GtkWidget* widget, std::vector<std::string>& unbenannt) {
    // A widget that has a name is still descended into, because its children are checked on their
    // own.
    if (nimmt_tastatur(widget) && name_von(gtk_widget_get_accessible(widget)).empty()) {
        unbenannt.push_back(G_OBJECT_TYPE_NAME(widget));
    }
    if (GTK_IS_CONTAINER(widget)) {
        // forall also visits a container's internal children, not only the ones added to it. The
        // lambda captures nothing, so it converts to a GTK callback, and the vector travels
        // through the gpointer.
        gtk_container_forall(
            GTK_CONTAINER(widget),
            [](GtkWidget* kind, gpointer liste) {
                unbenannte_sammeln(kind, *static_cast<std::vector<std::string>*>(liste));
            },
            &unbenannt);
    }
}

}  // namespace

zugaenglich zugaenglich_lesen(wxWindow& steuerelement) {
    AtkObject* objekt = gtk_widget_get_accessible(angesagt(steuerelement));
    zugaenglich z{name_von(objekt), ""};
    // The relation set is a reference owned by the caller. It is released below whether or not a
    // label was found.
    AtkRelationSet* beziehungen = atk_object_ref_relation_set(objekt);
    if (AtkRelation* b =
            atk_relation_set_get_relation_by_type(beziehungen, ATK_RELATION_LABELLED_BY)) {
        GPtrArray* ziele = atk_relation_get_target(b);
        if (ziele && ziele->len > 0) {
            // Only the first labelled-by target is read. A relation with no targets leaves the
            // label empty.
            z.beschriftung = name_von(ATK_OBJECT(g_ptr_array_index(ziele, 0)));
        }
    }
    g_object_unref(beziehungen);
    return z;
}

std::vector<std::string> unbenannte_steuerelemente(wxWindow& fenster) {
    std::vector<std::string> unbenannt;
    unbenannte_sammeln(fenster.GetHandle(), unbenannt);
    return unbenannt;
}

#else

// As a screen reader asks Windows: the control's accessible object, then
// its name (in the program's own process: Wine marshals no accessible
// object to another one).
zugaenglich zugaenglich_lesen(wxWindow& steuerelement) {
    IAccessible* objekt = nullptr;
    if (AccessibleObjectFromWindow(steuerelement.GetHWND(), static_cast<DWORD>(OBJID_CLIENT),
                                   IID_IAccessible, reinterpret_cast<void**>(&objekt)) != S_OK ||
        !objekt) {
        // If no accessible object is found, both the name and the label come back empty.
        return {};
    }
    VARIANT selbst{};
    selbst.vt = VT_I4;  // the control itself: CHILDID_SELF, 0
    BSTR name = nullptr;
    // The name is copied into the wstring before SysFreeString releases the BSTR. A failed call or
    // a null name leaves the text empty.
    const std::wstring text = objekt->get_accName(selbst, &name) == S_OK && name ? name : L"";
    SysFreeString(name);
    objekt->Release();
    return {wxString(text).utf8_string(), ""};
}

// Nothing is collected off GTK, so any check that expects no unnamed controls passes here.
std::vector<std::string> unbenannte_steuerelemente(wxWindow&) {
    return {};
}

#endif
