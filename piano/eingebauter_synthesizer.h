#pragma once

#include <cstdint>
#include <memory>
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
    // True when the piano can sound now. An output that has gone away (the
    // sound server was restarted, or froze) is replaced by a new one: the
    // sound server first, then ALSA. Waits for that at most a short while.
    bool ausgabe_starten();

    // A MIDI short message, handed over as it is: a note-on with velocity 0
    // ends the note.
    void nachricht(uint32_t kurznachricht);

    // Renders audio without an output device (for checking the sound).
    void rendern(float* links, float* rechts, int frames);
    int abtastrate() const;
    const std::string& soundfont() const { return soundfont_; }
    // How often the output ran dry since it started (each a gap).
    int64_t aussetzer() const;

private:
    std::unique_ptr<tonausgabe> neue_ausgabe(std::unique_ptr<tonausgabe> (*oeffnen)(klangquelle,
                                                                                    int));

    _fluid_hashtable_t* einstellungen_ = nullptr;
    _fluid_synth_t* synth_ = nullptr;
    std::unique_ptr<tonausgabe> ausgabe_;
    std::string soundfont_;
};

// The sound font used: Debian's default General MIDI font, else the first
// of the known General MIDI fonts that is installed; empty when none is.
std::string soundfont_finden();

// The built-in synthesizer of the real platform, created on its first
// opening and kept until the program ends (for measurements).
eingebauter_synthesizer& eingebauter_synth();

}  // namespace kompas
