#include "tests/gui/wx_test.h"
#include "tests/gui/trainer_test.h"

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

std::vector<std::string> sizerbaum(wxSizer* sizer) {
    std::vector<std::string> zeilen;
    for (wxSizerItem* item : sizer->GetChildren()) {
        std::string zeile = std::to_string(item->GetFlag()) + " " +
                            std::to_string(item->GetBorder()) + " " +
                            std::to_string(item->GetProportion());
        if (item->IsSizer()) {
            auto* box = dynamic_cast<wxBoxSizer*>(item->GetSizer());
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
