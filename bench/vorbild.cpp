// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/vorbild.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>

#include "piano/eingebauter_synthesizer.h"

// Renders each note of a phrase on its own with FluidSynth, and finds where each note begins in a
// recording of the whole phrase. vorbild_rendern gives each note a clean synthesizer state and
// renders its sound from note-on through release, mixed to mono. noten_ausrichten slides each
// rendered attack over a short window around an estimated onset and scores every shift by
// normalized cross-correlation. It keeps the best shift, then subtracts the note, scaled to the
// recording's level, from a working copy. Later notes are therefore matched against what earlier
// notes leave behind, so the notes must come in the order they are played.
vorbild vorbild_rendern(const std::vector<note>& noten, int rate) {
    // Seconds rendered after the note-off, so the release and reverb tail belong to the note's
    // sound.
    constexpr double nachklang = 0.3;
    vorbild v;
    v.rate = rate;
    fluid_settings_t* einstellungen = new_fluid_settings();
    // As the program sets its synthesizer up.
    fluid_settings_setnum(einstellungen, "synth.sample-rate", rate);
    fluid_settings_setnum(einstellungen, "synth.gain", 0.8);
    fluid_settings_setint(einstellungen, "synth.polyphony", 64);
    fluid_synth_t* synth = new_fluid_synth(einstellungen);
    const int font = fluid_synth_sfload(synth, kompas::soundfont_finden().c_str(), 1);
    for (const note& n : noten) {
        // If the sound font fails to load, no note is rendered; v.noten stays empty, and
        // noten_ausrichten then returns no positions.
        if (font == FLUID_FAILED) {
            break;
        }
        // Each note starts from a reset synthesizer, so controllers or voices left by the previous
        // note cannot colour it.
        fluid_synth_system_reset(synth);
        fluid_synth_program_select(synth, n.kanal, font, 0, 0);
        // Whole blocks of FluidSynth's 64 frames: each message takes effect
        // exactly where the rendering stopped for it.
        std::vector<float> links, rechts;
        const auto rendern = [&](double sekunden) {
            // Rounds to whole 64-frame blocks. At 44100 Hz, 1.0 s gives 44100/64 = 689.06, so 689
            // blocks or 44096 frames; 0.3 s gives 206.7, so 207 blocks or 13248 frames.
            const size_t anzahl = static_cast<size_t>(std::lround(sekunden * rate / 64)) * 64;
            const size_t da = links.size();
            links.resize(da + anzahl);
            rechts.resize(da + anzahl);
            // Writing at offset da with stride 1 appends the new frames after those already
            // rendered.
            fluid_synth_write_float(synth, static_cast<int>(anzahl), links.data(),
                                    static_cast<int>(da), 1, rechts.data(), static_cast<int>(da),
                                    1);
        };
        fluid_synth_noteon(synth, n.kanal, n.taste, n.staerke);
        rendern(n.dauer);
        fluid_synth_noteoff(synth, n.kanal, n.taste);
        rendern(nachklang);
        std::vector<float> mono(links.size());
        for (size_t i = 0; i < mono.size(); ++i) {
            mono[i] = (links[i] + rechts[i]) / 2;
        }
        v.noten.push_back(std::move(mono));
        // Nothing of this note may sound into the next one's rendering.
        fluid_synth_all_sounds_off(synth, -1);
        rendern(1.0);
    }
    delete_fluid_synth(synth);
    delete_fluid_settings(einstellungen);
    return v;
}

std::vector<double> noten_ausrichten(const klanganalyse::signal& aufnahme,
                                     const std::vector<double>& ungefaehr, const vorbild& v,
                                     double suche) {
    // From a little before the note-on to the end of its attack.
    const long vor = aufnahme.rate / 200, nach = aufnahme.rate / 25;
    // At 48000 Hz: vor = 240 samples (5 ms), nach = 1920 (40 ms), and the default suche of 0.008 s
    // gives weite = 384 samples.
    const long weite = std::lround(suche * aufnahme.rate);
    // Works on a copy, so the caller's recording is left untouched.
    std::vector<float> rest = aufnahme.proben;  // the recording less the notes placed
    std::vector<double> orte;
    // The result has as many entries as the shorter of the estimates and the rendered notes.
    for (size_t k = 0; k < ungefaehr.size() && k < v.noten.size(); ++k) {
        const std::vector<float>& n = v.noten[k];
        const long grob = std::lround(ungefaehr[k] * aufnahme.rate);
        // A window that would read past either end of the recording, or a note shorter than the
        // attack window, gives -1; nothing is subtracted for it.
        if (grob - weite - vor < 0 || grob + weite + nach > static_cast<long>(rest.size()) ||
            nach > static_cast<long>(n.size())) {
            orte.push_back(-1);
            continue;
        }
        // The note's attack; before its note-on it is silent.
        double energie_n = 0;
        for (long i = 0; i < nach; ++i) {
            energie_n += static_cast<double>(n[static_cast<size_t>(i)]) * n[static_cast<size_t>(i)];
        }
        // The normalized score cannot fall below -1, so starting at -2 makes the first shift
        // always taken.
        double beste = -2;
        long ort = grob;
        for (long versatz = -weite; versatz <= weite; ++versatz) {
            double kreuz = 0, energie_a = 0;
            // Samples before the candidate onset count only in the recording's energy, so sound
            // already present there lowers the score and penalizes onsets placed too late.
            for (long i = -vor; i < nach; ++i) {
                const double a = rest[static_cast<size_t>(grob + versatz + i)];
                kreuz += i < 0 ? 0.0 : a * n[static_cast<size_t>(i)];
                energie_a += a * a;
            }
            // The floor keeps silent stretches from dividing by zero.
            const double aehnlich = kreuz / std::sqrt(std::max(energie_a * energie_n, 1e-30));
            // The strict comparison keeps the earliest shift among equal scores.
            if (aehnlich > beste) {
                beste = aehnlich;
                ort = grob + versatz;
            }
        }
        orte.push_back(static_cast<double>(ort) / aufnahme.rate);
        // The note at the recording's level, taken away where it sounds.
        double kreuz = 0;
        for (long i = 0; i < nach; ++i) {
            kreuz +=
                static_cast<double>(rest[static_cast<size_t>(ort + i)]) * n[static_cast<size_t>(i)];
        }
        // Least-squares gain of the note against the recording over its attack; if the recording
        // there is 0.5 times the note, pegel is 0.5.
        const double pegel = energie_n > 0 ? kreuz / energie_n : 0;
        // The whole scaled note is removed, including its release, stopping at the recording's
        // end.
        for (size_t i = 0; i < n.size() && static_cast<size_t>(ort) + i < rest.size(); ++i) {
            rest[static_cast<size_t>(ort) + i] -= static_cast<float>(pegel * n[i]);
        }
    }
    return orte;
}
