// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct _fluid_hashtable_t;
struct _fluid_sfloader_t;

namespace kompas {

// A SoundFont 2 file as if it held one preset alone: the file's own bytes up
// to its preset data, then the preset data ("pdta" list) rebuilt with that
// preset, its instruments and their samples, numbered anew. The sample data
// stays where it is and is read from the file as it is needed.
struct soundfont_auszug {
    int64_t preset_daten_ab = 0;        // where the file's own "pdta" list begins
    std::vector<uint8_t> preset_daten;  // the rebuilt list, its chunk header included
    int64_t groesse() const { return preset_daten_ab + static_cast<int64_t>(preset_daten.size()); }
};

// Nothing when the file is no SoundFont 2 in the standard's order of
// chunks, its tables do not fit together, or it lacks that preset.
std::optional<soundfont_auszug> auszug_lesen(const std::string& pfad, int bank, int programm);

// A loader for FluidSynth that reads of each SoundFont 2 file only the piano
// (bank 0, program 0), so that neither the tables of the other presets nor
// their samples take memory; a file it cannot read so, it reads whole. The
// synthesizer it is added to deletes it.
_fluid_sfloader_t* klavierlader_neu(_fluid_hashtable_t* einstellungen);

}  // namespace kompas
