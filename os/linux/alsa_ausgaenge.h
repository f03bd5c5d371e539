// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class RtMidiOut;

namespace kompas {

// The system's MIDI output ports, through the ALSA sequencer. Listing and
// opening use the same enumeration, so a listed number is the number that
// opens. Without a sequencer the list is empty and every open fails.
namespace alsa_ausgaenge {

std::vector<std::optional<std::string>> auflisten();
// The open port, or nullptr when port `nummer` is not there.
std::unique_ptr<RtMidiOut> oeffnen(int32_t nummer);
void senden(RtMidiOut& port, uint32_t kurznachricht);

// The bytes of a short message as the port takes them: the status byte
// (lowest byte of the value), then as many data bytes as the status needs.
std::vector<unsigned char> bytes(uint32_t kurznachricht);

}  // namespace alsa_ausgaenge

}  // namespace kompas
