// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in piano as a user meets it: a button press on a real interval
// trainer playing an ascending fifth, note by note a second apart, timed
// to its first note message, to its first sound leaving the sink, and for
// every note of the phrase its onset against its nominal place (a second
// after the note before it) and against its own message: each note's
// note-on found to the sample by matching the piano's own rendering of
// it. The first press of a run (the piano got ready when the window came
// up), the presses after it, and the first press after the piano came to
// rest, which is seen at the server: its stream corked. Runs a private
// sound server, PulseAudio or PipeWire (argument "pulseaudio", "pipewire"
// or "pipewire-vm": see servername.h); needs an X display.

#include <stdlib.h>
#include <sys/stat.h>
#include <wx/listbox.h>
#include <wx/wx.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "bench/messende_plattform.h"
#include "bench/mithoerer.h"
#include "bench/servername.h"
#include "bench/vorbild.h"
#include "interval_trainer/intervalltrainer.h"
#include "midi/echte_plattform.h"
#include "midi/midi_nachricht.h"
#include "midi/midispieler.h"
#include "tests/e2e/tonserver.h"

namespace {

class bench_app : public wxApp {
public:
    bool OnInit() override { return true; }
};

constexpr int quinte = 7;              // its row in the trainer's list
constexpr int aufsteigend = 0;         // the play mode: note by note
constexpr double notenabstand = 1000;  // ms: one second a note

// The loudest sample of [von, bis) seconds.
double spitze(const klanganalyse::signal& s, double von, double bis) {
    float groesste = 0;
    for (size_t i = s.index(std::max(0.0, von)); i < std::min(s.index(bis), s.proben.size()); ++i) {
        groesste = std::max(groesste, std::abs(s.proben[i]));
    }
    return groesste;
}

// Whether [von, bis) holds a run of a millisecond of exact zeros: a
// dropout, or the silence before a phrase.
bool stille_darin(const klanganalyse::signal& s, double von, double bis) {
    size_t lauf = 0;
    for (size_t i = s.index(std::max(0.0, von)); i < std::min(s.index(bis), s.proben.size()); ++i) {
        lauf = s.proben[i] == 0.0f ? lauf + 1 : 0;
        if (lauf >= s.index(0.001)) {
            return true;
        }
    }
    return false;
}

// The onset of the note whose message went out at `gesendet` (seconds into
// the take), to the sample: the first rise after the message out of what
// sounded before, to a point a fifth of the way from the loudest of the
// 20 ms before it to the loudest of the 30 ms after, where those after are
// half as loud again at least. So it is the same point of the attack for a
// note out of silence and for one over a sounding note. Sound coming back
// after a dropout is measured against the sound before the dropout, so it
// is no rise. Negative when nothing rises within half a second.
double einsatz_nach(const klanganalyse::signal& s, double gesendet) {
    for (double t = std::max(0.0, gesendet - 0.005); t < gesendet + 0.5; t += 0.001) {
        double vorher = spitze(s, t - 0.022, t - 0.002);
        if (stille_darin(s, t - 0.1, t)) {
            vorher = std::max(vorher, spitze(s, t - 0.1, t - 0.002));
        }
        const double anschlag = spitze(s, t, t + 0.03);
        const double schwelle = vorher + 0.2 * (anschlag - vorher);
        if (anschlag < 1.5 * vorher + 0.003 || spitze(s, t, t + 0.001) <= schwelle) {
            continue;
        }
        for (size_t i = s.index(t); i < s.proben.size(); ++i) {
            if (std::abs(s.proben[i]) > schwelle) {
                return static_cast<double>(i) / s.rate;
            }
        }
    }
    return -1;
}

struct phrase {
    klanganalyse::signal klang;       // what left the sink from the press on
    std::vector<double> luecken;      // where each dropout in it begins (s)
    double bis_zur_nachricht = -1;    // press to first note message (ms)
    double bis_zum_klang = -1;        // press to first sound (ms)
    std::vector<double> einsaetze;    // each note's first rise after the press (ms)
    std::vector<double> anschlaege;   // each note's note-on in the sound after the press (ms)
    std::vector<double> nachrichten;  // each note-on message after the press (ms)
    // For placing the notes once all phrases are recorded, so that the work
    // of it does not load the machine while the piano plays.
    uhr::time_point druck;
    std::vector<uhr::time_point> zeiten;  // when each sample of `klang` left the sink
    std::vector<note> noten;
    std::vector<double> anstiege;  // each first rise in `klang` (s)
    std::vector<bool> getroffen;   // a dropout within 50 ms of each note-on
};

// Presses "Nächstes Intervall!" (the phrase blocks the press until it
// ends) and listens to what left the sink.
phrase druecken(Intervalltrainer& trainer, mithoerer& ohr, messende_plattform& mess) {
    mess.nachrichten.clear();
    wxCommandEvent druck(wxEVT_BUTTON, 10019);
    druck.SetEventObject(trainer.FindWindow(10019));
    const auto vorher = uhr::now();
    trainer.FindWindow(10019)->ProcessWindowEvent(druck);
    warte_bis(0.3, [] { return false; });  // the last cycles reach the recorder

    phrase p;
    p.druck = vorher;
    std::vector<note>& noten = p.noten;
    for (size_t i = 0; i < mess.nachrichten.size(); ++i) {
        const uint32_t n = mess.nachrichten[i].nachricht;
        if ((n & 0xF0) != 0x90 || ((n >> 16) & 0x7F) == 0) {
            continue;
        }
        p.nachrichten.push_back(millisekunden(mess.nachrichten[i].wann - vorher));
        // Held until its note-off.
        note gespielt{static_cast<int>(n & 0x0F), static_cast<int>((n >> 8) & 0x7F),
                      static_cast<int>((n >> 16) & 0x7F), 3.0};
        for (size_t j = i + 1; j < mess.nachrichten.size(); ++j) {
            const uint32_t aus = mess.nachrichten[j].nachricht;
            if (((aus & 0xF0) == 0x80 || ((aus & 0xF0) == 0x90 && ((aus >> 16) & 0x7F) == 0)) &&
                static_cast<int>((aus >> 8) & 0x7F) == gespielt.taste) {
                gespielt.dauer =
                    millisekunden(mess.nachrichten[j].wann - mess.nachrichten[i].wann) / 1000;
                break;
            }
        }
        noten.push_back(gespielt);
    }
    if (!mess.nachrichten.empty()) {
        p.bis_zur_nachricht = millisekunden(mess.nachrichten.front().wann - vorher);
    }
    // From half a second before the press: what sounded before the first
    // note is heard too.
    const mithoerer::ausschnitt a = ohr.ab(vorher - std::chrono::milliseconds(500));
    p.klang = a.klang;
    p.zeiten = a.zeiten;
    p.luecken = klanganalyse::luecken(a.klang);
    // Each note from its message on; it counts as heard when the key that
    // entered there is its key.
    for (size_t k = 0; k < p.nachrichten.size(); ++k) {
        const auto gesendet =
            vorher + std::chrono::duration_cast<uhr::duration>(
                         std::chrono::duration<double, std::milli>(p.nachrichten[k]));
        const size_t ab =
            std::lower_bound(a.zeiten.begin(), a.zeiten.end(), gesendet) - a.zeiten.begin();
        const double einsatz = einsatz_nach(a.klang, static_cast<double>(ab) / a.klang.rate);
        const size_t i = a.klang.index(einsatz);
        if (einsatz < 0 || i >= a.zeiten.size() ||
            klanganalyse::neue_taste(a.klang, einsatz, 0.3) != noten[k].taste) {
            p.einsaetze.push_back(-1);
            continue;
        }
        p.einsaetze.push_back(millisekunden(a.zeiten[i] - vorher));
        p.anstiege.push_back(einsatz);
    }
    p.bis_zum_klang = p.einsaetze.empty() ? -1 : p.einsaetze.front();
    return p;
}

// Each note of a phrase heard whole, to the sample: where the piano's
// rendering of it, alone, matches the recording, the notes before it taken
// away. The first rise lies a few milliseconds into the attack, and how
// far depends on the key and on what still sounds: rendered offline with
// every note exactly a second apart, it put the second note -1.5 to
// +6.2 ms off its place.
void anschlaege_finden(phrase& p) {
    if (std::count(p.einsaetze.begin(), p.einsaetze.end(), -1.0) > 0) {
        return;
    }
    const vorbild v = vorbild_rendern(p.noten, p.klang.rate);
    std::vector<double> ungefaehr;
    for (size_t k = 0; k < v.noten.size() && k < p.anstiege.size(); ++k) {
        // Where the rise lies in the note rendered alone.
        klanganalyse::signal allein;
        allein.rate = p.klang.rate;
        allein.proben.assign(static_cast<size_t>(allein.rate / 10), 0.0f);
        allein.proben.insert(allein.proben.end(), v.noten[k].begin(), v.noten[k].end());
        ungefaehr.push_back(p.anstiege[k] - (einsatz_nach(allein, 0.1) - 0.1));
    }
    for (const double ort : noten_ausrichten(p.klang, ungefaehr, v, 0.01)) {
        p.getroffen.push_back(std::any_of(p.luecken.begin(), p.luecken.end(),
                                          [&](double l) { return std::abs(l - ort) < 0.05; }));
        const size_t i = p.klang.index(ort);
        p.anschlaege.push_back(
            ort < 0 || i >= p.zeiten.size() ? -1 : millisekunden(p.zeiten[i] - p.druck));
    }
}

double kleinster(const std::vector<double>& werte) {
    return werte.empty() ? -1 : *std::min_element(werte.begin(), werte.end());
}
double groesster(const std::vector<double>& werte) {
    return werte.empty() ? -1 : *std::max_element(werte.begin(), werte.end());
}

// The first of the sound fonts the program looks for.
std::string soundfont() {
    for (const char* name : {"default-GM.sf2", "FluidR3_GM.sf2", "TimGM6mb.sf2"}) {
        const std::string pfad = std::string("/usr/share/sounds/sf2/") + name;
        struct stat info {};
        if (stat(pfad.c_str(), &info) == 0) {
            return pfad;
        }
    }
    return "none";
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
    mithoerer ohr(server);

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
    dynamic_cast<wxListBox*>(trainer->FindWindow(10001))->SetSelection(quinte);
    dynamic_cast<wxRadioBox*>(trainer->FindWindow(10026))->SetSelection(aufsteigend);
    if (!warte_bis(10, [&] { return ohr.laeuft(); })) {
        std::fprintf(stderr, "no recording\n");
        return 1;
    }

    // As the program does once its window is up; a user's first press
    // comes a while later.
    kompas::plattform().vorbereiten();
    warte_bis(0.5, [] { return false; });
    std::vector<phrase> phrasen;
    phrasen.push_back(druecken(*trainer, ohr, mess));
    for (int i = 0; i < 15; ++i) {
        warte_bis(1.5, [] { return false; });  // let the release and the reverb fade
        phrasen.push_back(druecken(*trainer, ohr, mess));
    }
    // Then nothing, until the server shows the piano's stream corked (or
    // gone), and a press wakes it.
    const auto ruhe_ab = uhr::now();
    const bool geruht = warte_bis(60, [&] { return server.verkorkt("Klangkompass") != "no"; });
    const double bis_zur_ruhe = std::chrono::duration<double>(uhr::now() - ruhe_ab).count();
    warte_bis(1, [] { return false; });
    if (geruht) {
        phrasen.push_back(druecken(*trainer, ohr, mess));
    }

    // Every note: its distance from its nominal place, a second after the
    // note before it, and its delay after its own message, each from its
    // note-on in the sound; the distances of the first rises beside them.
    std::vector<double> warm, warm_angeschlagen, nachrichten, verzoegerungen, abstaende,
        anstiegsabstaende;
    std::vector<double> getroffene;  // distances from their place of notes near a dropout
    size_t vermisst = 0, luecken = 0;
    // Press to the first note's note-on: where its sample begins to sound.
    const auto angeschlagen = [](const phrase& p) {
        return p.anschlaege.empty() ? -1.0 : p.anschlaege.front();
    };
    for (size_t i = 0; i < phrasen.size(); ++i) {
        phrase& p = phrasen[i];
        anschlaege_finden(p);
        luecken += p.luecken.size();
        const bool ist_warm = i > 0 && i <= 15;
        if (ist_warm && angeschlagen(p) >= 0) {
            warm_angeschlagen.push_back(angeschlagen(p));
        }
        if (ist_warm && p.bis_zum_klang >= 0) {
            warm.push_back(p.bis_zum_klang);
            nachrichten.push_back(p.bis_zur_nachricht);
        }
        // Each phrase's sound is kept for a look: 32-bit float samples.
        const std::string datei = std::string(BENCH_ARBEITSORDNER) + "/sound-" + name + "-phrase-" +
                                  std::to_string(i + 1) + ".f32";
        std::ofstream(datei, std::ios::binary)
            .write(reinterpret_cast<const char*>(p.klang.proben.data()),
                   static_cast<std::streamsize>(p.klang.proben.size() * sizeof(float)));
        if (std::count(p.einsaetze.begin(), p.einsaetze.end(), -1.0) > 0 ||
            std::count(p.anschlaege.begin(), p.anschlaege.end(), -1.0) > 0 ||
            p.anschlaege.size() != p.nachrichten.size()) {
            ++vermisst;
            std::printf("phrase %zu: %zu notes sent, not each heard, %zu dropouts (%s, %d Hz)\n",
                        i + 1, p.nachrichten.size(), p.luecken.size(), datei.c_str(), p.klang.rate);
            continue;
        }
        for (size_t k = 0; k < p.anschlaege.size(); ++k) {
            verzoegerungen.push_back(p.anschlaege[k] - p.nachrichten[k]);
            if (k > 0) {
                abstaende.push_back(p.anschlaege[k] - p.anschlaege[k - 1]);
                anstiegsabstaende.push_back(p.einsaetze[k] - p.einsaetze[k - 1]);
                if (p.getroffen[k] || p.getroffen[k - 1]) {
                    getroffene.push_back(abstaende.back() - notenabstand);
                }
            }
        }
    }
    double groesste_abweichung = 0;
    for (const double a : abstaende) {
        groesste_abweichung = std::max(groesste_abweichung, std::abs(a - notenabstand));
    }
    const double mitte = median(verzoegerungen);
    double streuung = 0;
    for (const double v : verzoegerungen) {
        streuung = std::max(streuung, std::abs(v - mitte));
    }
    const double erste = phrasen.front().bis_zum_klang;
    const double nach_ruhe = geruht ? phrasen.back().bis_zum_klang : -1;
    const double erste_angeschlagen = angeschlagen(phrasen.front());
    const double nach_ruhe_angeschlagen = geruht ? angeschlagen(phrasen.back()) : -1;

    std::printf("recorder: %s\n", ohr.beschreibung().c_str());
    std::printf("sound font: %s\n", soundfont().c_str());
    std::printf(
        "rested %.1f s after the last phrase (%s); press after the rest -> sound: %.1f ms\n",
        bis_zur_ruhe, geruht ? "stream corked or gone" : "never", nach_ruhe);
    std::printf(
        "%s: press -> sound leaving the sink: first press %.1f ms, later presses median "
        "%.1f ms, range %.1f to %.1f ms\n",
        servername, erste, median(warm), kleinster(warm), groesster(warm));
    std::printf("each phrase's first rises after the press (ms):");
    for (const phrase& p : phrasen) {
        std::printf(" [");
        for (const double e : p.einsaetze) {
            std::printf(" %.1f", e);
        }
        std::printf(" ]");
    }
    std::printf("\neach note's delay from its message to its note-on in the sound (ms):");
    for (const phrase& p : phrasen) {
        std::printf(" [");
        for (size_t k = 0; k < p.anschlaege.size() && k < p.nachrichten.size(); ++k) {
            std::printf(" %.2f", p.anschlaege[k] < 0 ? -1.0 : p.anschlaege[k] - p.nachrichten[k]);
        }
        std::printf(" ]");
    }
    std::printf(
        "\n%zu notes a second after the one before: note-ons %.2f to %.2f ms apart, "
        "first rises %.1f to %.1f ms apart\n",
        abstaende.size(), kleinster(abstaende), groesster(abstaende), kleinster(anstiegsabstaende),
        groesster(anstiegsabstaende));
    std::printf("notes near a dropout, off their place by (ms):");
    for (const double g : getroffene) {
        std::printf(" %+.2f", g);
    }
    std::printf("\nmessage -> sound of each note: median %.1f ms, largest deviation %.1f ms\n",
                mitte, streuung);
    std::printf(
        "press -> first note message: first press %.3f ms, later presses median %.3f ms, "
        "largest %.3f ms\n",
        phrasen.front().bis_zur_nachricht, median(nachrichten), groesster(nachrichten));

    if (welcher.art == tonserver::art::pulseaudio) {
        std::printf(
            "| button press to first note message, warm | %.3f ms (median) | under 1 ms |\n",
            median(nachrichten));
    }
    std::printf(
        "| button press to sound leaving the sink (%s) | %.1f ms (median) | 10 ms or less |\n",
        servername, median(warm));
    std::printf("| first press of a run to sound (%s) | %.1f ms | 20 ms or less |\n", servername,
                erste);
    std::printf("| first press after the piano came to rest (%s) | %.1f ms | 20 ms or less |\n",
                servername, nach_ruhe);
    std::printf(
        "| button press to the first note-on leaving the sink, warm / first of a run / after a "
        "rest (%s) | %.1f (median) / %.1f / %.1f ms | 10 / 20 / 20 ms |\n",
        servername, median(warm_angeschlagen), erste_angeschlagen, nach_ruhe_angeschlagen);
    std::printf(
        "| every note's onset vs. its nominal place, a second after the note before it (%s) | "
        "%.2f ms (largest of %zu, %zu of them or the note before near a dropout; %zu of %zu "
        "phrases not heard whole) | within 2 ms |\n",
        servername, groesste_abweichung, abstaende.size(), getroffene.size(), vermisst,
        phrasen.size());
    std::printf(
        "| every note's delay from its message to its sound (%s) | %.1f ms (median), "
        "largest deviation %.2f ms over %zu notes | one constant delay |\n",
        servername, mitte, streuung, verzoegerungen.size());
    std::printf("| dropouts in the sound of these %zu phrases, quiet machine (%s) | %zu | 0 |\n",
                phrasen.size(), servername, luecken);

    kompas::plattform_setzen(nullptr);
    trainer->Destroy();
    fenster->Destroy();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
