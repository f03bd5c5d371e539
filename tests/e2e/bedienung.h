// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/audio/klanganalyse.h"
#include "tests/e2e/prozess.h"
#include "tests/e2e/tonserver.h"

// The real program under the test's X display, driven from the keyboard
// with xdotool, its built-in piano recorded at a private sound server.
class bedienung {
public:
    // `wie_in_einer_vm`: the server's cycle, see tonserver.
    explicit bedienung(const std::string& name, bool wie_in_einer_vm = true);
    ~bedienung();

    // True once the sound server runs, its recording flows and the main
    // window is on the screen.
    bool bereit() const { return bereit_; }

    // Presses keys (xdotool names: "F10", "Tab", "space", "Down" ...) in the
    // focused window, a little apart as a fast typist would.
    void tasten(const std::vector<std::string>& folge);
    void taste(const std::string& name, int mal = 1);
    // Waits until the window of that title is on the screen and has the
    // keyboard, as the program gives it to every window it opens (there is
    // no window manager under Xvfb to do it).
    bool erscheint(const std::string& titel, double sekunden = 10);
    // From the main window: "Training" -> "Intervalle", "Prime" marked alone
    // and "Nächstes Intervall!" pressed; false if the trainer did not open.
    bool prime_spielen();
    bool sichtbar(const std::string& titel);
    // The visible message boxes: dialog windows without a title.
    std::vector<std::string> meldungsfenster();
    // Waits for exactly one message box, closes it with Return and waits
    // until it is gone; false if it never came or did not go.
    bool bestaetige_meldung();
    void pause(double sekunden);

    // Asks the window to close, as the close box of its title bar does.
    bool schliessen(const std::string& titel);
    // Waits up to `sekunden` for the program to end by itself: its exit
    // status, or -1 while it still runs.
    int warten_auf_ende(double sekunden);
    tonserver& server() { return *server_; }

    // Ends the program and the recording; returns the recorded sound.
    bezeugte_aufnahme beenden();
    std::string ausgabe() const;  // the program's standard output
    pid_t pid() const { return programm_ ? programm_->pid() : -1; }

private:
    std::string ordner_;
    std::unique_ptr<tonserver> server_;
    std::unique_ptr<prozess> programm_;
    bool bereit_ = false;
};
