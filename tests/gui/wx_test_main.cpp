// SPDX-License-Identifier: GPL-3.0-or-later
#include <wx/modalhook.h>

#include "midi/midi_plattform.h"
#include "tests/gui/wx_test.h"

namespace {

// Outside wxTEST_DIALOG no modal box may appear: it fails the test and is
// cancelled, so a stray box never waits for a user who is not there.
class kein_unerwarteter_dialog : public wxModalDialogHook {
protected:
    int Enter(wxDialog* dialog) override {
        wxString was = dialog->GetTitle();
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
            was = box->GetMessage();
        }
        ADD_FAILURE() << "unexpected modal dialog: " << was.utf8_str();
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

class test_app : public wxApp {
public:
    bool OnInit() override { return true; }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) {
        return RUN_ALL_TESTS();  // listing needs no display
    }
    gui_test_umgebung();
    wxApp::SetInstance(new test_app);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "no display: the GUI tests need an X server (run them under Xvfb)\n");
        return 1;
    }
    wxTheApp->CallOnInit();
    kein_unerwarteter_dialog waechter;
    waechter.Register();
    const int ergebnis = RUN_ALL_TESTS();
    waechter.Unregister();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return ergebnis;
}
