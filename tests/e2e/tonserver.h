// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/prozess.h"
#include "tests/e2e/zeuge.h"

// The folder of one end-to-end test's files, one for each kind of server,
// so that the recordings of both stay for a look after a failure.
std::string e2e_ordner(const std::string& name);

// Stops the process and returns once each of its threads has stopped.
void prozess_anhalten(pid_t pid);

// A private sound server with one null sink "hoerer", in a runtime folder
// of its own, for hearing what the program plays: PulseAudio, or PipeWire
// with its pulse layer and WirePlumber, as current desktops run it, on a
// D-Bus of its own. Every process is stopped by its id when it goes.
//
// PipeWire is configured either as on a desktop (Debian's configuration
// without its settings for virtual machines), which the bench measures, or
// with them (`wie_in_einer_vm`: its smallest cycle 1024 frames, 21 ms),
// which the functional tests run: on these 2-core machines the graph lost
// its whole mix now and then under load in the small cycles the program
// asks for, and a test then cannot judge the program.
class tonserver {
public:
    enum class art { pulseaudio, pipewire };
    // The kind named by the test's environment (TONSERVER=pipewire), else
    // PulseAudio.
    static art aus_umgebung();

    explicit tonserver(const std::string& ordner, art a = aus_umgebung(),
                       bool wie_in_einer_vm = true);
    ~tonserver();

    bool bereit() const { return bereit_; }
    art welche() const { return art_; }
    // What a client needs to reach this server and nothing else, and
    // umgebung_setzen() for this process.
    std::map<std::string, std::string> umgebung() const;
    void umgebung_setzen() const;
    std::string adresse() const;

    // Records the sink's monitor (mono, 16 bit, 44.1 kHz) into `datei`
    // until aufnahme_beenden(), with a witness playing (see zeuge.h); true
    // once the recording runs and has the witness in it. Read it with
    // bezeugt_lesen().
    bool aufnahme_starten(const std::string& datei);
    void aufnahme_beenden();

    // The server's processes (not its D-Bus): killed with `signal` and
    // waited for, stopped and continued, or started again on the same
    // socket. neu_starten() is true once the sink takes clients again.
    void beenden(int signal);
    void anhalten();
    void fortsetzen();
    bool neu_starten();
    // Whether the stream of the application `anwendung` is corked at the
    // server, as `pactl list sink-inputs` shows it: "yes" or "no", empty
    // when it has no stream there.
    std::string verkorkt(const std::string& anwendung) const;

    // The processes that move the sound (on PipeWire the graph first), for
    // reading their scheduling or stopping one.
    std::vector<pid_t> prozesse() const;

private:
    bool starten();
    void konfigurieren() const;

    std::string ordner_;
    art art_;
    bool wie_in_einer_vm_;
    std::unique_ptr<prozess> bus_;
    std::vector<std::unique_ptr<prozess>> server_;
    std::unique_ptr<zeuge> zeuge_;
    std::unique_ptr<prozess> recorder_;
    bool bereit_ = false;
};
