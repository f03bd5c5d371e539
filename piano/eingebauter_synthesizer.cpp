// SPDX-License-Identifier: GPL-3.0-or-later
#include "piano/eingebauter_synthesizer.h"

#include <fluidsynth.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "piano/soundfont_auszug.h"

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

}  // namespace

std::string soundfont_finden() {
    for (const char* pfad : soundfonts) {
        if (access(pfad, R_OK) == 0) {
            return pfad;
        }
    }
    return {};
}

eingebauter_synthesizer::eingebauter_synthesizer(ausgabewege wege) : wege_(std::move(wege)) {
    for (int stufe = FLUID_PANIC; stufe < LAST_LOG_LEVEL; ++stufe) {
        fluid_set_log_function(stufe, nullptr, nullptr);
    }
}

eingebauter_synthesizer::~eingebauter_synthesizer() {
    // The outputs' threads render from the synthesizer: they go first.
    server_.weg.reset();
    alsa_.weg.reset();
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
        double rate = rate_;
        fluid_settings_getnum(einstellungen_, "synth.sample-rate", &rate);
        rate_ = static_cast<int>(rate);
    }
    fluid_synth_t* synth = new_fluid_synth(einstellungen_);
    if (!synth) {
        return false;
    }
    // Only the piano of the sound font: a General MIDI font's other presets
    // would take more memory in their tables than the piano in its samples.
    if (fluid_sfloader_t* lader = klavierlader_neu(einstellungen_)) {
        fluid_synth_add_sfloader(synth, lader);
    }
    const int sfont = fluid_synth_sfload(synth, pfad.c_str(), 1);
    if (sfont == FLUID_FAILED) {
        delete_fluid_synth(synth);
        return false;
    }
    synth_ = synth;
    sfont_ = sfont;
    klavier_waehlen();
    return true;
}

// The piano on every channel, the percussion channel included: only the
// piano's samples stay in memory.
void eingebauter_synthesizer::klavier_waehlen() {
    for (int kanal = 0; kanal < fluid_synth_count_midi_channels(synth_); ++kanal) {
        fluid_synth_program_select(synth_, kanal, sfont_, 0, 0);
    }
}

void eingebauter_synthesizer::vorbereiten() {
    if (laden() && (!server_.weg || server_.weg->jetzt() == tonausgabe::zustand::weg)) {
        server_neu();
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
    if (ausgabe* letzte = aktiv()) {
        if (nehmen(*letzte, rest())) {
            return true;
        }
    }
    if (!server_.weg || server_.weg->jetzt() == tonausgabe::zustand::weg) {
        server_neu();
    }
    if (nehmen(server_, rest())) {
        return true;
    }
    if (wege_.nativ && !server_.weg->hat_gespielt()) {
        // PipeWire answers but plays nothing (no sound device of its own,
        // or frozen since it started): the pulse protocol from now on.
        wege_.nativ = nullptr;
        server_neu();
        if (nehmen(server_, rest())) {
            return true;
        }
    }
    if (rest() < alsa_mindestens) {
        return false;
    }
    if (!alsa_.weg) {
        alsa_ = neue_ausgabe(wege_.alsa);
    }
    return nehmen(alsa_, rest());
}

bool eingebauter_synthesizer::nehmen(ausgabe& a, std::chrono::milliseconds hoechstens) {
    // An output that went away since it last played (ALSA's device opens
    // again) did not render what was sent meanwhile: that stays silent too.
    const bool durchgehend = aktiv_ == a.nummer && a.weg->jetzt() != tonausgabe::zustand::weg;
    if (!a.weg->belegen(hoechstens)) {
        umschalten(0);
        return false;
    }
    if (!durchgehend) {
        // Whatever was left sounding when the last output went away stays
        // silent: this one starts with the phrase that opens it.
        umschalten(a.nummer);
    }
    return true;
}

void eingebauter_synthesizer::server_neu() {
    server_.weg.reset();
    if (wege_.nativ) {
        server_ = neue_ausgabe(wege_.nativ);
    }
    if (!server_.weg) {
        server_ = neue_ausgabe(wege_.server);
    }
}

eingebauter_synthesizer::ausgabe* eingebauter_synthesizer::aktiv() {
    for (ausgabe* a : {&server_, &alsa_}) {
        if (a->weg && aktiv_ != 0 && a->nummer == aktiv_) {
            return a;
        }
    }
    return nullptr;
}

void eingebauter_synthesizer::umschalten(int nummer) {
    std::lock_guard<std::mutex> sperre(klang_);
    if (synth_) {
        // Every voice at once, and the reverb's tail with the reset:
        // nothing of the last phrase sounds into the next. What the
        // synthesizer rendered ahead, up to its next block, is dropped.
        fluid_synth_all_sounds_off(synth_, -1);
        fluid_synth_system_reset(synth_);
        fluid_synth_all_sounds_off(synth_, -1);
        klavier_waehlen();
        float rest[2 * 64];
        const int vorweg = static_cast<int>((64 - gerendert_ % 64) % 64);
        schreiben(rest, vorweg);
        gerendert_ += vorweg;
    }
    wartend_.clear();
    aktiv_ = nummer;
}

bool eingebauter_synthesizer::ausgabe_freigeben() {
    ausgabe* a = aktiv();
    if (!a) {
        return false;
    }
    a->weg->freigeben();
    return a->weg->jetzt() != tonausgabe::zustand::weg;
}

eingebauter_synthesizer::ausgabe eingebauter_synthesizer::neue_ausgabe(
    const ausgabewege::fabrik& oeffnen) {
    ausgabe a;
    a.nummer = naechste_nummer_++;
    // The outputs end before the synthesizer does (see the destructor).
    a.weg = oeffnen(
        [this, eigene = a.nummer](float* stereo, int frames, int64_t beginn_ns) {
            std::lock_guard<std::mutex> sperre(klang_);
            if (aktiv_ == eigene) {
                spielen(stereo, frames, beginn_ns);
            } else {
                std::fill(stereo, stereo + 2 * frames, 0.0f);
            }
        },
        rate_, wege_.ruhe);
    return a;
}

void eingebauter_synthesizer::nachricht(uint32_t kurznachricht, int64_t wann_ns) {
    std::lock_guard<std::mutex> sperre(klang_);
    if (synth_) {
        wartend_.push_back({wann_ns, kurznachricht});
    }
}

void eingebauter_synthesizer::spielen(float* stereo, int frames, int64_t beginn_ns) {
    // FluidSynth starts a note at the next of its 64-frame blocks: a
    // message goes in at the block boundary nearest its sample, so that it
    // sounds within half a block (0.7 ms) of its place, even where that
    // boundary ends this render and the sample lies in the next; a message
    // already late, at once.
    constexpr int64_t block = 64;
    const int64_t basis = gerendert_;
    int64_t fertig = 0;
    while (!wartend_.empty()) {
        const int64_t stelle = (wartend_.front().wann_ns - beginn_ns) * rate_ / 1'000'000'000;
        const int64_t frueheste = (basis + fertig + block - 1) / block * block;
        const int64_t grenze =
            std::max(frueheste, (basis + std::max(stelle, fertig) + block / 2) / block * block);
        if (grenze - basis > frames) {
            break;
        }
        schreiben(stereo + 2 * fertig, static_cast<int>(grenze - basis - fertig));
        fertig = grenze - basis;
        ausfuehren(wartend_.front().kurznachricht);
        wartend_.pop_front();
    }
    schreiben(stereo + 2 * fertig, static_cast<int>(frames - fertig));
    gerendert_ += frames;
}

void eingebauter_synthesizer::schreiben(float* stereo, int frames) {
    if (frames > 0) {
        fluid_synth_write_float(synth_, frames, stereo, 0, 2, stereo, 1, 2);
    }
}

void eingebauter_synthesizer::ausfuehren(uint32_t kurznachricht) {
    const int status = kurznachricht & 0xF0;
    const int kanal = kurznachricht & 0x0F;
    const int daten1 = (kurznachricht >> 8) & 0x7F;
    const int daten2 = (kurznachricht >> 16) & 0x7F;
    switch (status) {
        case 0x90:
            // Velocity 0 ends the note, as on any MIDI device.
            fluid_synth_noteon(synth_, kanal, daten1, daten2);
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

}  // namespace kompas
