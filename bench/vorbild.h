// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "tests/audio/klanganalyse.h"

// Each note of a phrase as the piano sounds it, rendered here alone by
// FluidSynth with the program's sound font and settings, its note-on at
// its first sample. The synthesizer adds its voices and its reverb is the
// same whenever a note starts, so the phrase's sound is the sum of its
// notes, each shifted to where it entered: what places every note in a
// recording to the sample.
struct vorbild {
    int rate = 0;
    std::vector<std::vector<float>> noten;
};

struct note {
    int kanal, taste, staerke;
    double dauer;  // seconds from its note-on to its note-off
};

vorbild vorbild_rendern(const std::vector<note>& noten, int rate);

// Where each note's note-on lies in `aufnahme` (seconds), searched within
// `suche` of `ungefaehr` (one estimate a note): note by note, what the
// notes before it sound there (as placed, at the recording's level) taken
// away, the shift at which the rest best matches the note's attack.
// Negative for a note whose stretch lies outside the recording.
std::vector<double> noten_ausrichten(const klanganalyse::signal& aufnahme,
                                     const std::vector<double>& ungefaehr, const vorbild& v,
                                     double suche = 0.008);
