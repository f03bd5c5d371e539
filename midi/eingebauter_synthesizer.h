#pragma once

#include <cstdint>
#include <string>

struct _fluid_hashtable_t;
struct _fluid_synth_t;
struct _fluid_audio_driver_t;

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
    // Starts the audio output, once: the sound server first, then ALSA.
    // False when no output could be opened; a later call tries again.
    bool ausgabe_starten();

    // A MIDI short message, handed over as it is: a note-on with velocity 0
    // ends the note.
    void nachricht(uint32_t kurznachricht);

    // Renders audio without an output device (for checking the sound).
    void rendern(float* links, float* rechts, int frames);
    int abtastrate() const;
    const std::string& soundfont() const { return soundfont_; }

private:
    _fluid_hashtable_t* einstellungen_ = nullptr;
    _fluid_synth_t* synth_ = nullptr;
    _fluid_audio_driver_t* treiber_ = nullptr;
    std::string soundfont_;
};

// The sound font used: Debian's default General MIDI font, else the first
// of the known General MIDI fonts that is installed; empty when none is.
std::string soundfont_finden();

}  // namespace kompas
