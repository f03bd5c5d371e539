// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// Listening to recorded or rendered audio: pitches, note onsets and levels.
namespace klanganalyse {

struct signal {
    std::vector<float> proben;  // mono, -1 to 1
    int rate = 44100;
    // Stretches filled in for sound that was lost (start, end in seconds):
    // their seams are no onsets.
    std::vector<std::pair<double, double>> geflickt;

    size_t index(double sekunden) const { return static_cast<size_t>(sekunden * rate); }
    double sekunden() const { return static_cast<double>(proben.size()) / rate; }
};

// Raw signed 16-bit little-endian audio, channels averaged.
signal lies_s16(const std::string& pfad, int rate, int kanaele);

double frequenz(double taste);  // equal temperament, key 69 = 440 Hz
double taste(double frequenz);

// The fundamental frequency of [von, von + laenge) from its spectrum: the
// lowest clear peak (a tenth of the strongest at least) between fmin and
// fmax, refined between bins; 0 when there is no sound.
double spektraler_grundton(const signal& s, double von, double laenge, double fmin = 50,
                           double fmax = 2000);

// Root mean square level of [von, von + laenge).
double pegel(const signal& s, double von, double laenge);

// Times in seconds where new notes begin (spectral flux), at least
// `abstand` seconds apart.
std::vector<double> einsaetze(const signal& s, double abstand = 0.3);

// The entries of notes: onsets after which the sound is audible and louder
// than just before (the end of a chord, its release, is no entry), at least
// 0.3 s apart. A change that is no entry hides no entry near it, however
// much it changes the spectrum.
std::vector<double> noteneinsaetze(const signal& s);

// Dropouts: runs of at least `mindestens` seconds of exact silence amid
// sound, as a starved audio output leaves them; where each begins (s).
std::vector<double> luecken(const signal& s, double mindestens = 0.001);

// Fills each dropout with the sound just before it (its last 50 ms, over
// and over) and counts it as mended, so that the sound coming back after
// it is no entry.
void luecken_flicken(signal& s);

// The key of the note that entered at `zeit`: the key whose fundamental
// gained most from the stretch before to the stretch after, or the
// fundamental below it when that gain sits on one of its harmonics.
int neue_taste(const signal& s, double zeit, double laenge = 0.5, int von = 30, int bis = 110);

}  // namespace klanganalyse
