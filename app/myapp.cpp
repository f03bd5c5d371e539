// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/myapp.h"

#include <wx/image.h>
#include <wx/log.h>
#include <wx/translation.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>

#include "ui/auswahlmarken.h"
#endif

#include <cstdlib>
#include <string>
#include <vector>

#include "app/hauptfenster.h"
#include "app/kennungen.h"
#include "midi/midi_plattform.h"
#include "midi/midigeraet.h"
#include "ui/sprachwahl.h"
#include "ui/tastaturfokus.h"
#include "ui/uebersetzung.h"

namespace {

// Chooses the language of the program's catalog before it is added.
void katalogsprache_setzen() {
    wxTranslations* uebersetzungen = wxTranslations::Get();
    if (!uebersetzungen) {
        return;
    }
    std::vector<std::string> kataloge;
    for (const wxString& sprache : uebersetzungen->GetAvailableTranslations(wxS("kompas"))) {
        kataloge.push_back(sprache.utf8_string());
    }
#ifdef _WIN32
    // Windows keeps the user's language in its settings, not in the
    // environment: it stands in for LANG there.
    const std::string system =
        wxLocale::GetLanguageCanonicalName(wxLocale::GetSystemLanguage()).utf8_string();
    const auto umgebung = [&system](const char* name) -> const char* {
        const char* wert = std::getenv(name);
        if (!wert && std::string(name) == "LANG" && !system.empty()) {
            return system.c_str();
        }
        return wert;
    };
#else
    const auto umgebung = std::getenv;
#endif
    uebersetzungen->SetLanguage(wxString::FromUTF8(katalogsprache(umgebung, kataloge)));
#ifdef _WIN32
    // The toolkit loaded its own catalog (its standard buttons) for the
    // language of Windows' user interface, which need not be the one chosen
    // here: now its buttons speak the program's language where it has them.
    uebersetzungen->AddStdCatalog();
#endif
}

}  // namespace

MyApp::MyApp() {
    // The toolkit's own boxes carry it as their title, and on GTK it is the
    // class part of the windows' X11 WM_CLASS, whatever the command is called.
    SetAppDisplayName(wxS("Klangkompass"));
#ifdef __WXGTK__
    // GTK gives its windows the program name as the Wayland app_id and the
    // instance part of WM_CLASS; a desktop ties a window to its launcher when
    // that is the desktop entry's ID. Set before GTK starts, or it takes the
    // command's name.
    g_set_prgname(KOMPAS_DESKTOP_ID);
    g_set_application_name("Klangkompass");
    // The program draws nothing with OpenGL; without this GTK probes it at
    // start and keeps the driver loaded (Mesa with LLVM: half the memory).
    // The setting reaches nothing but this process.
    g_setenv("GDK_GL", "disable", FALSE);
#endif
}

bool MyApp::OnInit() {
    midigeraet = -1;
    wxInitAllImageHandlers();
    {
        // A system without the user's locale is not worth a warning box: the
        // German texts are shown then.
        wxLogNull still;
        // Encodings are always converted now; the toolkit dropped that flag.
        locale_.Init(wxLANGUAGE_DEFAULT, wxLOCALE_LOAD_DEFAULT);
        // The toolkit would take English for the C locale and for every
        // language it does not know; the program's own texts stay German
        // there, as they are written. Its catalog's message ids are German.
        katalogsprache_setzen();
        locale_.AddCatalog(wxS("kompas"), wxLANGUAGE_GERMAN);
    }
#ifdef __WXGTK__
    // GTK chose its text direction at its start, before the locale was set
    // (the toolkit sets it, not GTK): asked again now, it reads right to left
    // on a Hebrew or Arabic desktop, so that the rows of a list and GTK's own
    // boxes are mirrored like the dialogs the toolkit lays out.
    gtk_widget_set_default_direction(gtk_get_locale_direction());
    // The marks of checked buttons as the theme has them drawn ahead: no
    // SVG renderer in memory for them.
    auswahlmarken_vorgezeichnet();
#endif
    auto* fenster = new kompas_hauptfenster(nullptr, ID_HAUPTFENSTER, uebersetzt(L"Klangkompass"),
                                            wxPoint(50, 50), wxSize(450, 340), fensterstil);
    fenster->Show(true);
    // Once the window is up, the built-in piano gets ready on the first idle
    // moment, so that the first phrase does not wait for it.
    CallAfter([] { kompas::plattform().vorbereiten(); });
    return true;
}

int MyApp::FilterEvent(wxEvent& ereignis) {
    tastaturfokus_nachfuehren(ereignis);
    return Event_Skip;
}
