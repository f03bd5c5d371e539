// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtk/gtk.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "app/hauptfenster.h"
#include "app/myapp.h"
#include "midi/midigeraet.h"
#include "tests/gui/wx_test.h"
#include "tests/plattform/aufnahme_plattform.h"
#include "ui/auswahlmarken.h"

// Last: Xlib's macros (None, Status) would clash with GoogleTest's names.
#include <X11/Xutil.h>
#include <gdk/gdkx.h>

// Start-up as the program does it, with the program's own application object.

namespace {

class kein_dialog : public wxModalDialogHook {
public:
    int gezeigt = 0;

protected:
    int Enter(wxDialog*) override {
        ++gezeigt;
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

kein_dialog waechter;
kompas::aufnahme_plattform aufnahme;

// What the program has mapped: its libraries among them.
std::string geladene_bibliotheken() {
    std::ifstream karte("/proc/self/maps");
    return std::string((std::istreambuf_iterator<char>(karte)), {});
}

TEST(start, shows_the_centred_main_window_with_the_default_device_and_no_warning) {
    // Let everything start-up queued run, including any log box.
    for (int i = 0; i < 20; ++i) {
        wxTheApp->Yield(true);
        wxTheApp->ProcessIdle();
    }
    EXPECT_EQ(midigeraet, -1);
    auto* fenster = dynamic_cast<kompas_hauptfenster*>(wxTheApp->GetTopWindow());
    ASSERT_NE(fenster, nullptr);
    EXPECT_TRUE(fenster->IsShown());
    EXPECT_EQ(fenster->GetId(), 10000);
    EXPECT_EQ(fenster->GetSize(), wxSize(450, 340));
    EXPECT_NE(fenster->GetPosition(), wxPoint(50, 50));
    EXPECT_EQ(fenster->GetTitle(), wxString(wxS("Klangkompass")));
    // A title bar with system menu and close box and a resizable border;
    // no minimise or maximise box, no child clipping.
    EXPECT_EQ(
        fenster->GetWindowStyleFlag() & (wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER |
                                         wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxCLIP_CHILDREN),
        wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
    EXPECT_EQ(waechter.gezeigt, 0) << "start-up showed a box";
    // Once the window is up, the built-in piano gets ready, once.
    EXPECT_EQ(aufnahme.vorbereitungen(), 1);
    EXPECT_NE(wxGetLocale(), nullptr);
    // Image handlers are registered.
    EXPECT_NE(wxImage::FindHandler(wxBITMAP_TYPE_PNG), nullptr);
    EXPECT_NE(wxImage::FindHandler(wxBITMAP_TYPE_JPEG), nullptr);
    // It draws nothing with OpenGL, so it loads none (the driver is half
    // the program's memory).
    const std::string geladen = geladene_bibliotheken();
    EXPECT_EQ(geladen.find("libGL"), std::string::npos);
    EXPECT_EQ(geladen.find("libEGL"), std::string::npos);
}

// What another client of the X server reads from the main window: its
// WM_CLASS names the desktop entry, so the desktop shows the entry's icon
// and name for it.
TEST(start, the_main_window_is_named_after_its_desktop_entry) {
    auto* fenster = dynamic_cast<kompas_hauptfenster*>(wxTheApp->GetTopWindow());
    ASSERT_NE(fenster, nullptr);
    GdkWindow* gdk_fenster = gtk_widget_get_window(fenster->GetHandle());
    ASSERT_TRUE(gdk_fenster && GDK_IS_X11_WINDOW(gdk_fenster));
    gdk_display_flush(gdk_window_get_display(gdk_fenster));
    Display* anzeige = XOpenDisplay(std::getenv("DISPLAY"));
    ASSERT_NE(anzeige, nullptr);
    XClassHint klasse{};
    ASSERT_NE(XGetClassHint(anzeige, GDK_WINDOW_XID(gdk_fenster), &klasse), 0);
    EXPECT_STREQ(klasse.res_name, "de.klangkompass.Klangkompass");
    EXPECT_STREQ(klasse.res_class, "Klangkompass");
    XFree(klasse.res_name);
    XFree(klasse.res_class);
    XCloseDisplay(anzeige);
}

// The pixels of a control as GTK draws it now, its style brought up to date.
std::vector<unsigned char> pixel(wxWindow& steuerelement) {
    for (int i = 0; i < 5; ++i) {
        wxTheApp->Yield(true);
    }
    GtkWidget* widget = steuerelement.GetHandle();
    const int breite = gtk_widget_get_allocated_width(widget);
    const int hoehe = gtk_widget_get_allocated_height(widget);
    cairo_surface_t* bild = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, breite, hoehe);
    cairo_t* cr = cairo_create(bild);
    gtk_widget_draw(widget, cr);
    cairo_destroy(cr);
    cairo_surface_flush(bild);
    const unsigned char* daten = cairo_image_surface_get_data(bild);
    std::vector<unsigned char> ergebnis(
        daten, daten + static_cast<size_t>(cairo_image_surface_get_stride(bild)) * hoehe);
    cairo_surface_destroy(bild);
    return ergebnis;
}

// A new window with a check button unchecked, checked and undetermined, and
// a checked radio button: their pixels, drawn as GTK draws them now.
std::vector<std::vector<unsigned char>> marken_zeichnen() {
    auto* rahmen = new wxFrame(nullptr, wxID_ANY, wxS("Marken"));
    auto* leer = new wxCheckBox(rahmen, wxID_ANY, wxS("Haken"));
    auto* haken = new wxCheckBox(rahmen, wxID_ANY, wxS("Haken"));
    auto* unbestimmt = new wxCheckBox(rahmen, wxID_ANY, wxS("Haken"), wxDefaultPosition,
                                      wxDefaultSize, wxCHK_3STATE);
    auto* knopf = new wxRadioButton(rahmen, wxID_ANY, wxS("Haken"));
    haken->SetValue(true);
    unbestimmt->Set3StateValue(wxCHK_UNDETERMINED);
    knopf->SetValue(true);
    const std::initializer_list<wxWindow*> knoepfe{leer, haken, unbestimmt, knopf};
    auto* spalte = new wxBoxSizer(wxVERTICAL);
    for (wxWindow* w : knoepfe) {
        spalte->Add(w);
    }
    rahmen->SetSizerAndFit(spalte);
    rahmen->Show();
    std::vector<std::vector<unsigned char>> bilder;
    for (wxWindow* w : knoepfe) {
        bilder.push_back(pixel(*w));
    }
    rahmen->Destroy();
    return bilder;
}

// Checked check and radio buttons look exactly as the theme draws them from
// its vector files, but the program draws their marks from the theme's PNGs
// and loads no SVG renderer for them.
TEST(start, marks_of_checked_buttons_look_as_the_theme_draws_them_without_an_svg_renderer) {
    ASSERT_EQ(geladene_bibliotheken().find("librsvg"), std::string::npos);
    const auto vorgezeichnet = marken_zeichnen();
    EXPECT_EQ(geladene_bibliotheken().find("librsvg"), std::string::npos);
    for (size_t i = 1; i < vorgezeichnet.size(); ++i) {
        EXPECT_NE(vorgezeichnet[i], vorgezeichnet[0]) << "a mark is drawn: button " << i;
    }

    auswahlmarken_vorgezeichnet(false);
    const auto vom_thema = marken_zeichnen();
    auswahlmarken_vorgezeichnet(true);
    ASSERT_NE(geladene_bibliotheken().find("librsvg"), std::string::npos)
        << "the theme drew its marks from its vector files";
    EXPECT_EQ(vorgezeichnet, vom_thema);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    midigeraet = 7;  // start-up must set the default route whatever came before
    kompas::plattform_setzen(&aufnahme);
    waechter.Register();
    gui_test_umgebung();
    wxApp::SetInstance(new MyApp);
    if (!wxEntryStart(argc, argv)) {
        return 1;
    }
    wxTheApp->CallOnInit();
    const int ergebnis = RUN_ALL_TESTS();
    if (wxTheApp->GetTopWindow()) {
        wxTheApp->GetTopWindow()->Destroy();
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return ergebnis;
}
