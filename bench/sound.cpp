// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in piano as a user meets it: how long a button press takes to
// its first note message, and to its sound leaving the sink (as a listener
// hears it), for the first press of a run (the piano got ready when the
// window came up), the presses after it, and the first press after the
// piano came to rest. Runs a private sound server, PulseAudio or PipeWire
// (argument "pulseaudio", "pipewire" or "pipewire-vm": see servername.h);
// needs an X display.

#include <stdlib.h>
#include <wx/listbox.h>
#include <wx/wx.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "bench/messende_plattform.h"
#include "bench/mithoerer.h"
#include "bench/servername.h"
#include "interval_trainer/intervalltrainer.h"
#include "midi/echte_plattform.h"
#include "midi/midi_nachricht.h"
#include "midi/midispieler.h"
#include "piano/eingebauter_synthesizer.h"
#include "tests/e2e/tonserver.h"

namespace {

class bench_app : public wxApp {
public:
    bool OnInit() override { return true; }
};

// Presses "Nächstes Intervall!" with "Prime" marked and returns the time to
// the first note message of the phrase.
double druck_bis_zur_ersten_nachricht(Intervalltrainer& trainer, messende_plattform& mess) {
    mess.nachrichten.clear();
    wxCommandEvent druck(wxEVT_BUTTON, 10019);
    druck.SetEventObject(trainer.FindWindow(10019));
    const auto vorher = uhr::now();
    trainer.FindWindow(10019)->ProcessWindowEvent(druck);
    return mess.nachrichten.empty() ? -1 : millisekunden(mess.nachrichten.front().wann - vorher);
}

// Presses "Nächstes Intervall!" (the phrase lasts a second) and returns the
// time from the press to the first sound leaving the sink, or -1.
double druck_bis_zum_klang(Intervalltrainer& trainer, mithoerer& ohr) {
    ohr.vergessen();
    wxCommandEvent druck(wxEVT_BUTTON, 10019);
    druck.SetEventObject(trainer.FindWindow(10019));
    const auto vorher = uhr::now();
    trainer.FindWindow(10019)->ProcessWindowEvent(druck);
    warte_bis(0.3, [] { return false; });
    uhr::time_point klang;
    return ohr.erster_klang(vorher, 0.003, klang) ? millisekunden(klang - vorher) : -1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string name = argc > 1 ? argv[1] : "pulseaudio";
    const servername welcher = server_aus_namen(name);
    const char* servername = welcher.anzeige;
    tonserver server(std::string(BENCH_ARBEITSORDNER) + "/sound-" + name, welcher.art,
                     welcher.wie_in_einer_vm);
    if (!server.bereit()) {
        std::fprintf(stderr, "the private sound server did not start\n");
        return 1;
    }
    server.umgebung_setzen();
    mithoerer ohr(server.adresse());

    wxApp::SetInstance(new bench_app);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    wxTheApp->CallOnInit();
    messende_plattform mess(kompas::echte_plattform());
    kompas::plattform_setzen(&mess);

    auto* fenster = new wxFrame(nullptr, wxID_ANY, wxS("bench"));
    auto* trainer = new Intervalltrainer(fenster, 10002, wxS("Intervalltrainer"), wxDefaultPosition,
                                         wxSize(400, 300), wxDEFAULT_DIALOG_STYLE);
    dynamic_cast<wxListBox*>(trainer->FindWindow(10001))->SetSelection(0);
    dynamic_cast<wxRadioBox*>(trainer->FindWindow(10026))->SetSelection(2);  // one second
    if (!warte_bis(10, [&] { return ohr.laeuft(); })) {
        std::fprintf(stderr, "no recording\n");
        return 1;
    }

    // As the program does once its window is up; a user's first press
    // comes a while later.
    kompas::plattform().vorbereiten();
    warte_bis(0.5, [] { return false; });
    mess.nachrichten.clear();
    const auto erster_druck = uhr::now();
    const double erste = druck_bis_zum_klang(*trainer, ohr);
    const double erste_nachricht =
        mess.nachrichten.empty() ? -1 : millisekunden(mess.nachrichten.front().wann - erster_druck);
    std::vector<double> spaetere, nachrichten;
    for (int i = 0; i < 15; ++i) {
        warte_bis(1.5, [] { return false; });  // let the release and the reverb fade
        spaetere.push_back(druck_bis_zum_klang(*trainer, ohr));
        nachrichten.push_back(druck_bis_zur_ersten_nachricht(*trainer, mess));
    }
    // Then nothing, until the piano rests, and a press wakes it.
    const auto ruhe_ab = uhr::now();
    const bool geruht = warte_bis(60, [] { return kompas::eingebauter_synth().ruht(); });
    const double bis_zur_ruhe = std::chrono::duration<double>(uhr::now() - ruhe_ab).count();
    warte_bis(1, [] { return false; });
    const double nach_ruhe = geruht ? druck_bis_zum_klang(*trainer, ohr) : -1;
    std::printf("sound font: %s\n", kompas::eingebauter_synth().soundfont().c_str());
    std::printf("rested %.1f s after the last phrase; press after the rest -> sound: %.1f ms\n",
                bis_zur_ruhe, nach_ruhe);
    std::printf(
        "%s: press -> sound leaving the sink: first press %.1f ms, later presses median "
        "%.1f ms, range %.1f to %.1f ms\n",
        servername, erste, median(spaetere), *std::min_element(spaetere.begin(), spaetere.end()),
        *std::max_element(spaetere.begin(), spaetere.end()));
    std::printf(
        "press -> first note message: first press %.3f ms, later presses median %.3f ms, "
        "largest %.3f ms\n",
        erste_nachricht, median(nachrichten),
        *std::max_element(nachrichten.begin(), nachrichten.end()));

    if (welcher.art == tonserver::art::pulseaudio) {
        std::printf(
            "| button press to first note message, warm | %.3f ms (median) | under 1 ms |\n",
            median(nachrichten));
    }
    std::printf(
        "| button press to sound leaving the sink (%s) | %.1f ms (median) | 10 ms or less |\n",
        servername, median(spaetere));
    std::printf("| first press of a run to sound (%s) | %.1f ms | under 30 ms |\n", servername,
                erste);
    std::printf("| first press after the piano came to rest (%s) | %.1f ms | 20 ms or less |\n",
                servername, nach_ruhe);

    kompas::plattform_setzen(nullptr);
    trainer->Destroy();
    fenster->Destroy();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
