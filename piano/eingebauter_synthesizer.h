// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "piano/tonausgabe.h"

struct _fluid_hashtable_t;
struct _fluid_synth_t;

namespace kompas {

// The sound font used: Debian's default General MIDI font, else the first
// of the known General MIDI fonts that is installed; empty when none is.
std::string soundfont_finden();

// Where the piano's sound goes: PipeWire through its own API where it plays,
// else the desktop's sound server through the pulse protocol, else ALSA.
struct ausgabewege {
    using fabrik =
        std::function<std::unique_ptr<tonausgabe>(klangquelle, int, std::chrono::milliseconds)>;
    fabrik nativ = pipewire_ausgabe;
    fabrik server = pulse_ausgabe;
    fabrik alsa = alsa_ausgabe;
    std::chrono::milliseconds ruhe = standard_ruhezeit;
};

// A General MIDI piano in the program itself: the default route (device -1),
// so that every phrase sounds on a desktop without any MIDI setup.
//
// Every message is stamped when it is sent and sounds the output's constant
// delay later, at its own sample of the rendered stream, the first of a
// phrase included: the rhythm the listener hears is the one played.
class eingebauter_synthesizer {
public:
    explicit eingebauter_synthesizer(ausgabewege wege = {});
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
    // (the sound server was restarted, or froze) is replaced: the sound
    // server first, then ALSA. Waits for that at most a short while.
    bool ausgabe_starten();
    // The phrase has ended. False when the output went away during it, so
    // that part of it did not sound.
    bool ausgabe_freigeben();

    // A MIDI short message sent at `wann_ns` (steady_ns()), handed over as
    // it is: a note-on with velocity 0 ends the note.
    void nachricht(uint32_t kurznachricht, int64_t wann_ns);
    int abtastrate() const { return rate_; }

private:
    struct ereignis {
        int64_t wann_ns;
        uint32_t kurznachricht;
    };
    struct ausgabe {
        std::unique_ptr<tonausgabe> weg;
        int nummer = 0;  // which one renders: see aktiv_
    };

    // A new output, rendering the synthesizer while it is the active one.
    ausgabe neue_ausgabe(const ausgabewege::fabrik& oeffnen);
    void server_neu();
    // Readies `a` for a phrase and makes it the active one.
    bool nehmen(ausgabe& a, std::chrono::milliseconds hoechstens);
    ausgabe* aktiv();
    // Silences everything that sounds or waits to sound, and makes output
    // `nummer` (0: none) the one that renders.
    void umschalten(int nummer);
    // Messages go in at their own sample, one stamped `beginn_ns` at the first.
    void spielen(float* stereo, int frames, int64_t beginn_ns);
    void ausfuehren(uint32_t kurznachricht);
    void klavier_waehlen();
    void schreiben(float* stereo, int frames);

    // The ways still tried: PipeWire's own API drops out for good once it
    // answered but never played.
    ausgabewege wege_;
    _fluid_hashtable_t* einstellungen_ = nullptr;
    _fluid_synth_t* synth_ = nullptr;
    int sfont_ = 0;
    int rate_ = 44100;

    // The sound server's output, replaced when it goes; ALSA's, made once
    // and kept: its thread opens the device again whenever it is asked.
    ausgabe server_;
    ausgabe alsa_;
    int naechste_nummer_ = 1;
    // Only the active output renders the synthesizer; another one that
    // still runs (an ALSA write that hung while a new server stream took
    // over) plays silence. The messages wait here until their sample is
    // rendered. All under this lock, so two outputs never render at once.
    mutable std::mutex klang_;
    int aktiv_ = 0;  // the number of the output that renders; 0: none
    std::deque<ereignis> wartend_;
    int64_t gerendert_ = 0;  // frames rendered so far
};

}  // namespace kompas
