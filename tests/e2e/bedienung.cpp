// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/e2e/bedienung.h"

#include <X11/Xlib.h>
#include <signal.h>

#include <fstream>
#include <sstream>

namespace {

// Splits command output into lines and drops empty ones, so the newline that ends xdotool's output
// yields no empty window id.
std::vector<std::string> zeilen(const std::string& text) {
    std::vector<std::string> ergebnis;
    std::istringstream ein(text);
    for (std::string z; std::getline(ein, z);) {
        if (!z.empty()) {
            ergebnis.push_back(z);
        }
    }
    return ergebnis;
}

// The title is anchored with ^ and $, so only an exact title matches; with several matching
// windows the last id listed is taken, and none gives an empty string.
std::string fenster_mit_titel(const std::string& titel) {
    const auto ids =
        zeilen(ausfuehren("xdotool search --onlyvisible --name '^" + titel + "$' 2>/dev/null"));
    return ids.empty() ? std::string() : ids.back();
}

}  // namespace

// If the server does not come up or its recording does not start, the program is never launched
// and bereit_ stays false.
bedienung::bedienung(const std::string& name, bool wie_in_einer_vm) : ordner_(e2e_ordner(name)) {
    server_ = std::make_unique<tonserver>(ordner_, tonserver::aus_umgebung(), wie_in_einer_vm);
    if (!server_->bereit() || !server_->aufnahme_starten(ordner_ + "/aufnahme.raw")) {
        return;
    }
    // The pointer out of the way: keys go where the program puts the focus,
    // not to whatever window lies under the pointer.
    ausfuehren("xdotool mousemove 0 0");
    programm_ = std::make_unique<prozess>(std::vector<std::string>{KLANGKOMPASS},
                                          server_->umgebung(), ordner_ + "/ausgabe.txt");
    // Ready only when the main window is visible within 15 seconds of launch.
    bereit_ = warte_bis(15, [this] { return sichtbar("Klangkompass"); });
}

bedienung::~bedienung() {
    beenden();
}

void bedienung::tasten(const std::vector<std::string>& folge) {
    for (const std::string& t : folge) {
        ausfuehren("xdotool key " + t);
        pause(0.15);
    }
}

// Repeats one key `mal` times through tasten, e.g. taste("Down", 5) gives five presses, each
// followed by the same 0.15 s pause.
void bedienung::taste(const std::string& name, int mal) {
    tasten(std::vector<std::string>(static_cast<size_t>(mal), name));
}

bool bedienung::sichtbar(const std::string& titel) {
    return !fenster_mit_titel(titel).empty();
}

bool bedienung::prime_spielen() {
    tasten({"F10", "Right", "Down", "Return"});
    if (!erscheint("Intervalltrainer")) {
        return false;
    }
    // The first arrow key marks the row the list's cursor is on.
    tasten({"Home", "Down"});
    taste("Tab", 3);  // past both spin controls to "Nächstes Intervall!"
    tasten({"space"});
    return true;
}

bool bedienung::erscheint(const std::string& titel, double sekunden) {
    std::string id;
    const bool da = warte_bis(sekunden, [&] {
        id = fenster_mit_titel(titel);
        // Visible is not enough: the window must also hold the keyboard focus, or the next keys
        // would go elsewhere. The id is compared with a trailing newline because the command's
        // output ends with one.
        return !id.empty() && ausfuehren("xdotool getwindowfocus") == id + "\n";
    });
    // Waits 0.2 s even after a timeout, so the window has settled before keys follow.
    pause(0.2);
    return da;
}

std::vector<std::string> bedienung::meldungsfenster() {
    std::vector<std::string> boxen;
    // An empty name pattern lists every visible window; only dialog-type windows whose name is
    // empty or just newlines count as message boxes.
    for (const std::string& id :
         zeilen(ausfuehren("xdotool search --onlyvisible --name '' 2>/dev/null"))) {
        const std::string art = ausfuehren("xprop -id " + id + " _NET_WM_WINDOW_TYPE 2>/dev/null");
        const std::string name = ausfuehren("xdotool getwindowname " + id + " 2>/dev/null");
        if (art.find("_NET_WM_WINDOW_TYPE_DIALOG") != std::string::npos &&
            name.find_first_not_of("\n") == std::string::npos) {
            boxen.push_back(id);
        }
    }
    return boxen;
}

bool bedienung::bestaetige_meldung() {
    // Two boxes at once count as no single box, so this fails after the five seconds.
    if (!warte_bis(5, [this] { return meldungsfenster().size() == 1; })) {
        return false;
    }
    tasten({"Return"});
    return warte_bis(5, [this] { return meldungsfenster().empty(); });
}

bool bedienung::schliessen(const std::string& titel) {
    const std::string id = fenster_mit_titel(titel);
    Display* x = XOpenDisplay(nullptr);
    if (id.empty() || !x) {
        return false;
    }
    // The same WM_DELETE_WINDOW request a title bar's close box sends; the window id printed by
    // xdotool is decimal, hence stoul.
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = std::stoul(id);
    e.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    const bool gesendet = XSendEvent(x, e.xclient.window, False, NoEventMask, &e) != 0;
    XCloseDisplay(x);
    return gesendet;
}

int bedienung::warten_auf_ende(double sekunden) {
    return programm_ ? programm_->warten(sekunden) : -1;
}

void bedienung::pause(double sekunden) {
    // A predicate that is never true makes warte_bis wait the full time.
    warte_bis(sekunden, [] { return false; });
}

// SIGTERM ends the program before the recording stops. Once the server is reset, a later call (the
// destructor's, say) returns an empty recording.
bezeugte_aufnahme bedienung::beenden() {
    if (programm_) {
        programm_->beenden(SIGTERM);
        programm_.reset();
    }
    if (!server_) {
        return {};
    }
    server_->aufnahme_beenden();
    server_.reset();
    return bezeugt_lesen(ordner_ + "/aufnahme.raw");
}

std::string bedienung::ausgabe() const {
    std::ifstream datei(ordner_ + "/ausgabe.txt");
    return std::string(std::istreambuf_iterator<char>(datei), {});
}
