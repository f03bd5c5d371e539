// SPDX-License-Identifier: GPL-3.0-or-later
#include "piano/eingebauter_synthesizer.h"

#include <fluidsynth.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace kompas {

namespace {

// Tried in this order; Debian's default-GM.sf2 names the font the system prefers.
const char* const soundfonts[] = {
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
};

// How long a phrase waits for the output to connect before it gives up and
// reports that nothing can sound: a server that answers at all answers in
// a few milliseconds.
constexpr std::chrono::milliseconds verbindungsfrist{1500};
// ALSA is tried only with this much of it left. When the sound server did
// not answer in time (it froze), ALSA's default device, which goes through
// that server on a desktop, would hang in its opening too.
constexpr std::chrono::milliseconds alsa_mindestens{500};

void stumm_schalten() {
    for (int stufe = FLUID_PANIC; stufe < LAST_LOG_LEVEL; ++stufe) {
        fluid_set_log_function(stufe, nullptr, nullptr);
    }
}

}  // namespace

std::string soundfont_finden() {
    for (const char* pfad : soundfonts) {
        if (access(pfad, R_OK) == 0) {
            return pfad;
        }
    }
    return {};
}

eingebauter_synthesizer::eingebauter_synthesizer() {
    stumm_schalten();
}

eingebauter_synthesizer::~eingebauter_synthesizer() {
    // The outputs' threads render from the synthesizer: they go first.
    server_.reset();
    alsa_.reset();
    if (synth_) {
        delete_fluid_synth(synth_);
    }
    if (einstellungen_) {
        delete_fluid_settings(einstellungen_);
    }
}

bool eingebauter_synthesizer::laden() {
    if (synth_) {
        return true;
    }
    const std::string pfad = soundfont_finden();
    if (pfad.empty()) {
        return false;
    }
    if (!einstellungen_) {
        einstellungen_ = new_fluid_settings();
        if (!einstellungen_) {
            return false;
        }
        // Samples are read when a preset is chosen, not all at load time.
        fluid_settings_setint(einstellungen_, "synth.dynamic-sample-loading", 1);
        // Loud enough to hear well; a four-note chord stays clear of clipping.
        fluid_settings_setnum(einstellungen_, "synth.gain", 0.8);
        // A chord and the release of the one before need a few dozen voices.
        fluid_settings_setint(einstellungen_, "synth.polyphony", 64);
    }
    fluid_synth_t* synth = new_fluid_synth(einstellungen_);
    if (!synth) {
        return false;
    }
    const int sfont = fluid_synth_sfload(synth, pfad.c_str(), 1);
    if (sfont == FLUID_FAILED) {
        delete_fluid_synth(synth);
        return false;
    }
    // The piano on every channel, the percussion channel included: only the
    // piano's samples stay in memory.
    for (int kanal = 0; kanal < fluid_synth_count_midi_channels(synth); ++kanal) {
        fluid_synth_program_select(synth, kanal, sfont, 0, 0);
    }
    synth_ = synth;
    soundfont_ = pfad;
    return true;
}

void eingebauter_synthesizer::vorbereiten() {
    if (laden() && (!server_ || server_->jetzt() == tonausgabe::zustand::weg)) {
        if (aktive_nummer_ == server_nummer_) {
            aktiv_setzen(0);
        }
        server_ = neue_ausgabe(pulse_ausgabe, server_nummer_);
    }
}

bool eingebauter_synthesizer::ausgabe_starten() {
    if (!laden()) {
        return false;
    }
    const auto frist = std::chrono::steady_clock::now() + verbindungsfrist;
    const auto rest = [&frist] {
        return std::max(std::chrono::milliseconds(0),
                        std::chrono::duration_cast<std::chrono::milliseconds>(
                            frist - std::chrono::steady_clock::now()));
    };
    // The output that played the last phrase, woken or checked.
    if (tonausgabe* letzte = aktiv()) {
        if (nehmen(*letzte, aktive_nummer_, rest())) {
            return true;
        }
        aktiv_setzen(0);
    }
    if (!server_ || server_->jetzt() == tonausgabe::zustand::weg) {
        server_.reset();
        server_ = neue_ausgabe(pulse_ausgabe, server_nummer_);
    }
    if (nehmen(*server_, server_nummer_, rest())) {
        return true;
    }
    if (rest() < alsa_mindestens) {
        return false;
    }
    if (!alsa_) {
        alsa_ = neue_ausgabe(alsa_ausgabe, alsa_nummer_);
    }
    return nehmen(*alsa_, alsa_nummer_, rest());
}

bool eingebauter_synthesizer::nehmen(tonausgabe& ausgabe, int nummer,
                                     std::chrono::milliseconds hoechstens) {
    if (!ausgabe.belegen(hoechstens)) {
        return false;
    }
    if (aktive_nummer_ != nummer) {
        // Whatever was left sounding when the last output went away stays
        // silent: this one starts with the phrase that opens it.
        fluid_synth_all_sounds_off(synth_, -1);
        aktiv_setzen(nummer);
    }
    return true;
}

tonausgabe* eingebauter_synthesizer::aktiv() const {
    if (aktive_nummer_ != 0 && aktive_nummer_ == server_nummer_) {
        return server_.get();
    }
    if (aktive_nummer_ != 0 && aktive_nummer_ == alsa_nummer_) {
        return alsa_.get();
    }
    return nullptr;
}

void eingebauter_synthesizer::aktiv_setzen(int nummer) {
    std::lock_guard<std::mutex> sperre(klang_);
    aktive_nummer_ = nummer;
}

void eingebauter_synthesizer::ausgabe_freigeben() {
    if (tonausgabe* ausgabe = aktiv()) {
        ausgabe->freigeben();
    }
}

bool eingebauter_synthesizer::ruht() const {
    const tonausgabe* ausgabe = aktiv();
    return ausgabe && ausgabe->jetzt() == tonausgabe::zustand::ruht;
}

std::unique_ptr<tonausgabe> eingebauter_synthesizer::neue_ausgabe(
    std::unique_ptr<tonausgabe> (*oeffnen)(klangquelle, int), int& nummer) {
    const int eigene = nummer = naechste_nummer_++;
    // The outputs end before the synthesizer does (see the destructor).
    return oeffnen(
        [this, eigene](float* stereo, int frames) {
            std::lock_guard<std::mutex> sperre(klang_);
            if (aktive_nummer_ == eigene) {
                fluid_synth_write_float(synth_, frames, stereo, 0, 2, stereo, 1, 2);
            } else {
                std::fill(stereo, stereo + 2 * frames, 0.0f);
            }
        },
        abtastrate());
}

int64_t eingebauter_synthesizer::aussetzer() const {
    const tonausgabe* ausgabe = aktiv();
    return ausgabe ? ausgabe->aussetzer() : 0;
}

void eingebauter_synthesizer::nachricht(uint32_t kurznachricht) {
    if (!synth_) {
        return;
    }
    const int status = kurznachricht & 0xF0;
    const int kanal = kurznachricht & 0x0F;
    const int daten1 = (kurznachricht >> 8) & 0x7F;
    const int daten2 = (kurznachricht >> 16) & 0x7F;
    switch (status) {
        case 0x90:
            // Velocity 0 ends the note, as on any MIDI device.
            fluid_synth_noteon(synth_, kanal, daten1, daten2);
            neue_noten_ = neue_noten_ || daten2 > 0;
            break;
        case 0x80:
            fluid_synth_noteoff(synth_, kanal, daten1);
            break;
        case 0xB0:
            fluid_synth_cc(synth_, kanal, daten1, daten2);
            break;
        case 0xC0:
            fluid_synth_program_change(synth_, kanal, daten1);
            break;
        default:
            break;
    }
}

void eingebauter_synthesizer::gesendet() {
    if (neue_noten_) {
        neue_noten_ = false;
        if (tonausgabe* ausgabe = aktiv()) {
            ausgabe->noten_gesendet();
        }
    }
}

void eingebauter_synthesizer::rendern(float* links, float* rechts, int frames) {
    std::lock_guard<std::mutex> sperre(klang_);
    if (synth_) {
        fluid_synth_write_float(synth_, frames, links, 0, 1, rechts, 0, 1);
    }
}

int eingebauter_synthesizer::abtastrate() const {
    double rate = 44100.0;
    if (einstellungen_) {
        fluid_settings_getnum(einstellungen_, "synth.sample-rate", &rate);
    }
    return static_cast<int>(rate);
}

}  // namespace kompas
