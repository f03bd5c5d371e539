#include "app/myapp.h"

#include <wx/image.h>
#include <wx/log.h>

#include <cstdlib>
#include <string>

#include "app/hauptfenster.h"
#include "app/kennungen.h"
#include "midi/midigeraet.h"
#include "ui/tastaturfokus.h"
#include "ui/uebersetzung.h"

namespace {

// The language the user asked for, as the C library reads it: C (or POSIX,
// or nothing at all) means the program's own texts.
bool c_locale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* wert = std::getenv(name);
        if (wert && *wert) {
            const std::string sprache = wert;
            return sprache == "C" || sprache == "POSIX" || sprache.rfind("C.", 0) == 0;
        }
    }
    return true;
}

}  // namespace

bool MyApp::OnInit() {
    midigeraet = -1;
    wxInitAllImageHandlers();
    {
        // A system without the user's locale is not worth a warning box: the
        // German texts are shown then.
        wxLogNull still;
        // Encodings are always converted now; the toolkit dropped that flag.
        locale_.Init(wxLANGUAGE_DEFAULT, wxLOCALE_LOAD_DEFAULT);
        // The toolkit takes the C locale for English; like every gettext
        // program, Klangkompass shows its own (German) texts there instead.
        if (!c_locale()) {
            locale_.AddCatalog(wxS("kompas"));
        }
    }
    auto* fenster = new kompas_hauptfenster(nullptr, ID_HAUPTFENSTER, uebersetzt(L"Klangkompass"),
                                            wxPoint(50, 50), wxSize(450, 340), fensterstil);
    fenster->Show(true);
    return true;
}

int MyApp::FilterEvent(wxEvent& ereignis) {
    tastaturfokus_nachfuehren(ereignis);
    return Event_Skip;
}
