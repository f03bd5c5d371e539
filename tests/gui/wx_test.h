// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>
#include <wx/testing.h>
#include <wx/textdlg.h>
#include <wx/wx.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

// The display settings of every GUI test program, set before the toolkit
// starts: no accessibility bus (there is none under Xvfb), and no OpenGL.
// The program draws nothing with it, and GTK's probe of GLX on a fresh X
// server leaves allocations behind in some drivers (Mesa 25) that the
// sanitizer build would report as the test's leaks.
inline void gui_test_umgebung() {
#ifndef _WIN32
    setenv("NO_AT_BRIDGE", "1", 0);
    setenv("GDK_GL", "disable", 0);
#endif
}

// gtest prints wxString values as text.
inline void PrintTo(const wxString& text, std::ostream* os) {
    *os << '"' << text.utf8_str() << '"';
}

// Modal boxes inside wxTEST_DIALOG are checked by gtest: a failed or missing
// expectation fails the test instead of stopping at a toolkit assertion, and
// a box that no expectation takes is cancelled instead of waiting for a user.
class gtest_dialog_hook : public wxTestingModalHook {
public:
    gtest_dialog_hook(const char* datei, int zeile, const char* funktion)
        : wxTestingModalHook(datei, zeile, funktion) {}

protected:
    int Enter(wxDialog* dialog) override {
        const int ergebnis = wxTestingModalHook::Enter(dialog);
        return ergebnis == wxID_NONE ? wxID_CANCEL : ergebnis;
    }
    void ReportFailure(const wxString& meldung) override { ADD_FAILURE() << meldung.utf8_str(); }
};
#undef wxTEST_DIALOG_HOOK_CLASS
#define wxTEST_DIALOG_HOOK_CLASS gtest_dialog_hook

// A message box as the program shows its results: exactly this text, the
// toolkit's default caption, one OK button, centred. (The program passes no
// parent; the toolkit itself then places the box over the application's
// shown main window, so that is not checked here.)
class erwarte_meldung : public wxExpectModalBase<wxMessageDialog, erwarte_meldung> {
public:
    explicit erwarte_meldung(const wxString& text) : text_(text) {}

protected:
    int OnInvoked(wxMessageDialog* box) const override {
        EXPECT_EQ(box->GetMessage(), text_);
        EXPECT_EQ(box->GetCaption(), wxString(wxASCII_STR(wxMessageBoxCaptionStr)));
        const long stil = box->GetMessageDialogStyle();
        EXPECT_TRUE(stil & wxOK) << "no OK button";
        EXPECT_FALSE(stil & (wxCANCEL | wxYES_NO)) << "more buttons than OK";
        EXPECT_TRUE(stil & wxCENTRE) << "not centred";
        return wxID_OK;
    }
    wxString GetDefaultDescription() const override {
        return wxS("message box \"") + text_ + wxS("\"");
    }

private:
    wxString text_;
};

// The text entry dialog: checks its message and caption, then types `eingabe`
// and confirms, or cancels when `abbrechen` is set.
class erwarte_eingabe : public wxExpectModalBase<wxTextEntryDialog, erwarte_eingabe> {
public:
    erwarte_eingabe(const wxString& nachricht, const wxString& titel, const wxString& eingabe,
                    bool abbrechen = false)
        : nachricht_(nachricht), titel_(titel), eingabe_(eingabe), abbrechen_(abbrechen) {}

protected:
    int OnInvoked(wxTextEntryDialog* dialog) const override {
        EXPECT_EQ(dialog->GetTitle(), titel_);
        wxString text;
        for (wxWindow* kind : dialog->GetChildren()) {
            if (auto* statisch = dynamic_cast<wxStaticText*>(kind)) {
                text += statisch->GetLabel();
            }
        }
        EXPECT_EQ(text, nachricht_);
        EXPECT_EQ(dialog->GetValue(), wxString()) << "the entry should start empty";
        if (abbrechen_) {
            return wxID_CANCEL;
        }
        dialog->SetValue(eingabe_);
        return wxID_OK;
    }
    wxString GetDefaultDescription() const override {
        return wxS("text entry \"") + titel_ + wxS("\"");
    }

private:
    wxString nachricht_, titel_, eingabe_;
    bool abbrechen_;
};

// A dialog of the program's own, opened modally by a handler: `pruefen` looks
// at it before the modal run returns `wxID_OK`.
template <class Dialog>
class erwarte_dialog : public wxExpectModalBase<Dialog, erwarte_dialog<Dialog>> {
public:
    explicit erwarte_dialog(std::function<void(Dialog*)> pruefen) : pruefen_(std::move(pruefen)) {}

protected:
    int OnInvoked(Dialog* dialog) const override {
        pruefen_(dialog);
        return wxID_OK;
    }

private:
    std::function<void(Dialog*)> pruefen_;
};

// Presses a button as a click does: a button event from the button, passed
// up to the window whose table handles it.
inline void druecke(wxWindow* fenster, int id) {
    wxWindow* knopf = fenster->FindWindow(id);
    ASSERT_NE(knopf, nullptr) << "no control " << id;
    wxCommandEvent ereignis(wxEVT_BUTTON, id);
    ereignis.SetEventObject(knopf);
    knopf->ProcessWindowEvent(ereignis);
}

template <class T>
T* steuerelement(wxWindow* fenster, int id) {
    wxWindow* w = fenster->FindWindow(id);
    T* t = dynamic_cast<T*>(w);
    EXPECT_NE(t, nullptr) << "control " << id << " missing or of another class";
    return t;
}

inline wxPoint mitte(const wxRect& r) {
    return {r.x + r.width / 2, r.y + r.height / 2};
}

// One entry per child window, in creation (and keyboard focus) order:
// "<class> <id> <label>".
std::vector<std::string> kinder(wxWindow* fenster);
