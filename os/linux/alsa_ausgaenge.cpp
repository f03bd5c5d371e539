// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/linux/alsa_ausgaenge.h"

#include <rtmidi/RtMidi.h>

#include <iostream>

namespace kompas {
namespace alsa_ausgaenge {

namespace {

const char* const client_name = "Klangkompass";

void rtmidi_still(RtMidiError::Type, const std::string&, void*) {}

std::unique_ptr<RtMidiOut> client() {
    // Until its error callback is set, RtMidi writes its failures (no
    // sequencer, say) to std::cerr before it throws; those go nowhere.
    struct cerr_still {
        std::streambuf* alt = std::cerr.rdbuf(nullptr);
        ~cerr_still() { std::cerr.rdbuf(alt); }
    } still;
    try {
        // Only the ALSA back-end: JACK's crashes when no JACK server runs.
        auto out = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, client_name);
        out->setErrorCallback(rtmidi_still, nullptr);
        return out;
    } catch (const RtMidiError&) {
        return nullptr;
    }
}

}  // namespace

std::vector<std::optional<std::string>> auflisten() {
    std::vector<std::optional<std::string>> ports;
    auto out = client();
    if (!out) {
        return ports;
    }
    const unsigned anzahl = out->getPortCount();
    for (unsigned i = 0; i < anzahl; ++i) {
        std::string name = out->getPortName(i);
        ports.push_back(name.empty() ? std::nullopt : std::optional<std::string>(name));
    }
    return ports;
}

std::unique_ptr<RtMidiOut> oeffnen(int32_t nummer) {
    if (nummer < 0) {
        return nullptr;
    }
    auto out = client();
    if (!out || static_cast<unsigned>(nummer) >= out->getPortCount()) {
        return nullptr;
    }
    out->openPort(static_cast<unsigned>(nummer), client_name);
    if (!out->isPortOpen()) {
        return nullptr;
    }
    return out;
}

void senden(RtMidiOut& port, uint32_t kurznachricht) {
    const std::vector<unsigned char> b = bytes(kurznachricht);
    port.sendMessage(b.data(), b.size());
}

std::vector<unsigned char> bytes(uint32_t kurznachricht) {
    std::vector<unsigned char> b = {
        static_cast<unsigned char>(kurznachricht & 0xFF),
        static_cast<unsigned char>((kurznachricht >> 8) & 0xFF),
        static_cast<unsigned char>((kurznachricht >> 16) & 0xFF),
    };
    // Program change and channel pressure carry one data byte, the other
    // channel messages two.
    const unsigned status = b[0] & 0xF0;
    if (status == 0xC0 || status == 0xD0) {
        b.pop_back();
    }
    return b;
}

}  // namespace alsa_ausgaenge
}  // namespace kompas
