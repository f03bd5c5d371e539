// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "tests/e2e/tonserver.h"

// The server a measurement runs on, as its argument names it: "pulseaudio",
// "pipewire" (configured as on a desktop) or "pipewire-vm" (as Debian
// configures it in a virtual machine: its smallest quantum 1024 frames).
struct servername {
    tonserver::art art;
    bool wie_in_einer_vm;
    const char* anzeige;  // for the table
};

inline servername server_aus_namen(const std::string& name) {
    if (name == "pipewire-vm") {
        return {tonserver::art::pipewire, true, "PipeWire, virtual-machine configuration"};
    }
    if (name == "pipewire") {
        return {tonserver::art::pipewire, false, "PipeWire"};
    }
    return {tonserver::art::pulseaudio, false, "PulseAudio"};
}
