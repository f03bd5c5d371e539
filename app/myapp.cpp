#include "app/myapp.h"

#include <wx/image.h>
#include <wx/log.h>

#include "app/hauptfenster.h"
#include "app/kennungen.h"
#include "app/uebersetzung.h"
#include "midi/midigeraet.h"

bool MyApp::OnInit() {
    midigeraet = -1;
    wxInitAllImageHandlers();
    {
        // A system without the user's locale is not worth a warning box: the
        // German texts are shown then.
        wxLogNull still;
        // Encodings are always converted now; the toolkit dropped that flag.
        locale_.Init(wxLANGUAGE_DEFAULT, wxLOCALE_LOAD_DEFAULT);
        locale_.AddCatalog(wxS("kompas"));
    }
    auto* fenster = new kompas_hauptfenster(nullptr, ID_HAUPTFENSTER, uebersetzt(L"Klangkompass"),
                                            wxPoint(50, 50), wxSize(450, 340), fensterstil);
    fenster->Show(true);
    return true;
}
