// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

// A child process started by a test and always stopped by its own id.
class prozess {
public:
    // Starts `befehl` with the test's environment plus `umgebung`; its
    // standard output goes to `ausgabe` (a file path) when given, its
    // standard input comes from `eingabe` when given.
    prozess(const std::vector<std::string>& befehl,
            const std::map<std::string, std::string>& umgebung, const std::string& ausgabe = "",
            const std::string& eingabe = "");
    ~prozess();
    prozess(const prozess&) = delete;
    prozess& operator=(const prozess&) = delete;

    pid_t pid() const { return pid_; }
    bool laeuft();
    // Sends the signal and waits up to `sekunden` for the end (then SIGKILL).
    // The exit status, or -1 when it had to be killed.
    int beenden(int signal, double sekunden = 5);
    // Waits up to `sekunden` for the process to end by itself; -1 if it did not.
    int warten(double sekunden);

private:
    pid_t pid_ = -1;
    int status_ = -1;
};

// Runs a command to its end and returns what it printed; empty on failure.
std::string ausfuehren(const std::string& befehl);

// Polls `bedingung` every 20 ms for up to `sekunden`.
bool warte_bis(double sekunden, const std::function<bool()>& bedingung);
