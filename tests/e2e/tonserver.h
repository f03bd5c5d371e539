#pragma once

#include <memory>
#include <string>

#include "tests/e2e/prozess.h"

// A private PulseAudio server with one null sink, in a runtime folder of its
// own, for hearing what the program plays. Stopped by its id when it goes.
class tonserver {
public:
    explicit tonserver(const std::string& ordner);
    ~tonserver();

    bool bereit() const { return bereit_; }
    // What a client needs to reach this server and nothing else.
    std::map<std::string, std::string> umgebung() const;
    std::string adresse() const { return "unix:" + ordner_ + "/native"; }

    // Records the sink's monitor (mono, 16 bit, 44.1 kHz) into `datei`
    // until aufnahme_beenden(); true once the recording stream runs.
    bool aufnahme_starten(const std::string& datei);
    void aufnahme_beenden();

private:
    std::string ordner_;
    std::unique_ptr<prozess> server_;
    std::unique_ptr<prozess> recorder_;
    bool bereit_ = false;
};
