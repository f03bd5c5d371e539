// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <vector>

#include "midi/midi_plattform.h"

// Passes everything to another platform and notes when each message went out.
class messende_plattform : public kompas::midi_plattform {
public:
    using zeit = std::chrono::steady_clock::time_point;
    struct gesendet {
        zeit wann;
        uint32_t nachricht;
    };

    explicit messende_plattform(kompas::midi_plattform& echt) : echt_(echt) {}

    bool oeffnen(int32_t geraet, kompas::port_handle& port) override {
        return echt_.oeffnen(geraet, port);
    }
    void senden(kompas::port_handle port, uint32_t nachricht) override {
        nachrichten.push_back({std::chrono::steady_clock::now(), nachricht});
        echt_.senden(port, nachricht);
    }
    void schliessen(kompas::port_handle port) override { echt_.schliessen(port); }
    void warten(int64_t ms) override { echt_.warten(ms); }
    void ausgeben(const std::string& text) override { echt_.ausgeben(text); }
    std::vector<std::optional<std::string>> ausgabeports() override { return echt_.ausgabeports(); }
    void vorbereiten() override { echt_.vorbereiten(); }

    std::vector<gesendet> nachrichten;

private:
    kompas::midi_plattform& echt_;
};

inline double millisekunden(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}
