// SPDX-License-Identifier: GPL-3.0-or-later
#include <wx/access.h>
#include <wx/window.h>

#include "ui/zugaenglichkeit.h"

namespace {

// The name the system's accessibility interface reports for the control
// itself; everything else (its entries, role and state) stays the system's.
class benannt : public wxAccessible {
public:
    benannt(wxWindow* steuerelement, const wxString& name)
        : wxAccessible(steuerelement), name_(name) {}

    wxAccStatus GetName(int kind, wxString* name) override {
        if (kind != wxACC_SELF) {
            return wxACC_NOT_IMPLEMENTED;
        }
        *name = name_;
        return wxACC_OK;
    }

private:
    wxString name_;
};

}  // namespace

void zugaenglich_benennen(wxWindow& steuerelement, const wxString& name, wxWindow*) {
    // The window owns it. Windows itself takes a label from the static text
    // created just before a control, so `beschriftung` needs nothing here.
    steuerelement.SetAccessible(new benannt(&steuerelement, name));
}
