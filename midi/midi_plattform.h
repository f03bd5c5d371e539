// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kompas {

using port_handle = std::uintptr_t;

// The line a phrase writes to standard output when its port cannot be
// opened, or went away before the phrase ended.
constexpr const char* oeffnungsfehler = "Error opening the default MIDI Out device!\r\n";

// What the note player and the device selection need of the system: MIDI
// output ports, blocking waits and standard output. The program uses the real
// platform; tests switch the process to a recording one.
class midi_plattform {
public:
    virtual ~midi_plattform() = default;

    // Device -1 is the default route, 0, 1, 2 ... index the list of
    // ausgabeports(). False when the device cannot be opened.
    virtual bool oeffnen(int32_t geraet, port_handle& port) = 0;
    // A MIDI short message: status byte in the lowest byte, then the data bytes.
    virtual void senden(port_handle port, uint32_t nachricht) = 0;
    virtual void schliessen(port_handle port) = 0;
    // Blocks the calling thread; never called with a negative value.
    virtual void warten(int64_t millisekunden) = 0;
    virtual void ausgeben(const std::string& text) = 0;
    // The output ports in their stable numbering; an empty entry stands for a
    // port whose name could not be read (it keeps its number all the same).
    virtual std::vector<std::optional<std::string>> ausgabeports() = 0;
    // Gets the default route ready ahead of the first phrase, so that no
    // phrase waits for it; never blocks for long. What fails here, the next
    // opening of the default route tries again.
    virtual void vorbereiten() {}
};

// The platform in force for the whole process: the real one unless a test has
// set another.
midi_plattform& plattform();

// For tests only: nullptr returns to the real platform.
void plattform_setzen(midi_plattform* andere);

}  // namespace kompas
