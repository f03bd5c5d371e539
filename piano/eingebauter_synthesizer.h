// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "piano/tonausgabe.h"

struct _fluid_hashtable_t;
struct _fluid_synth_t;

namespace kompas {

// A General MIDI piano in the program itself: the default route (device -1),
// so that every phrase sounds on a desktop without any MIDI setup.
class eingebauter_synthesizer {
public:
    eingebauter_synthesizer();
    ~eingebauter_synthesizer();
    eingebauter_synthesizer(const eingebauter_synthesizer&) = delete;
    eingebauter_synthesizer& operator=(const eingebauter_synthesizer&) = delete;

    // Creates the synthesizer and loads the sound font, once. False when
    // either fails; a later call tries again.
    bool laden();
    // Gets ready ahead of the first phrase: loads the sound font and starts
    // connecting to the sound server, without waiting for it.
    void vorbereiten();
    // True when the piano can sound now, for a phrase that lasts until
    // ausgabe_freigeben(). A resting output is woken; one that has gone away
    // (the sound server was restarted, or froze) is replaced by a new one:
    // the sound server first, then ALSA. Waits for that at most a short while.
    bool ausgabe_starten();
    // The phrase has ended: once the piano has been silent for a while, its
    // output rests.
    void ausgabe_freigeben();
    // True while the output rests (for measurements).
    bool ruht() const;

    // A MIDI short message, handed over as it is: a note-on with velocity 0
    // ends the note.
    void nachricht(uint32_t kurznachricht);
    // The messages of this moment of a phrase are all sent (it waits now):
    // notes begun since the last call may go out at once.
    void gesendet();

    // Renders audio without an output device (for checking the sound).
    void rendern(float* links, float* rechts, int frames);
    int abtastrate() const;
    const std::string& soundfont() const { return soundfont_; }
    // How often the output ran dry since it started (each a gap).
    int64_t aussetzer() const;

private:
    // A new output of the kind `oeffnen` makes, rendering the synthesizer
    // while it is the active one; `nummer` names it.
    std::unique_ptr<tonausgabe> neue_ausgabe(std::unique_ptr<tonausgabe> (*oeffnen)(klangquelle,
                                                                                    int),
                                             int& nummer);
    // Readies `ausgabe` for a phrase and makes it the active one.
    bool nehmen(tonausgabe& ausgabe, int nummer, std::chrono::milliseconds hoechstens);

    _fluid_hashtable_t* einstellungen_ = nullptr;
    _fluid_synth_t* synth_ = nullptr;
    // The output that plays the phrases, by its number (none: 0).
    tonausgabe* aktiv() const;
    void aktiv_setzen(int nummer);

    // The sound server's output, replaced when it goes; ALSA's, made once
    // and kept: its thread opens the device again whenever it is asked.
    std::unique_ptr<tonausgabe> server_;
    std::unique_ptr<tonausgabe> alsa_;
    int server_nummer_ = 0;
    int alsa_nummer_ = 0;
    int naechste_nummer_ = 1;
    // Only the active output renders the synthesizer; another one that
    // still runs (an ALSA write that hung while a new server stream took
    // over) plays silence. The check and the rendering hold this lock
    // together, so two outputs never render at once. Written on the GUI
    // thread only, under the lock.
    std::mutex klang_;
    int aktive_nummer_ = 0;
    bool neue_noten_ = false;  // a note began since gesendet(); GUI thread
    std::string soundfont_;
};

// The sound font used: Debian's default General MIDI font, else the first
// of the known General MIDI fonts that is installed; empty when none is.
std::string soundfont_finden();

// The built-in synthesizer of the real platform, created on its first
// opening and kept until the program ends (for measurements).
eingebauter_synthesizer& eingebauter_synth();

}  // namespace kompas
