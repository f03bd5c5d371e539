// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "midi/midi_plattform.h"

namespace kompas {

struct ereignis {
    enum class art { oeffnen, senden, schliessen, warten, ausgabe };
    art was = art::ausgabe;
    int64_t zeit_us = 0;        // on the platform's clock, when it happened
    int32_t geraet = 0;         // oeffnen
    bool erfolg = false;        // oeffnen
    uint32_t nachricht = 0;     // senden
    int64_t millisekunden = 0;  // warten
    std::string text;           // ausgabe
};

// Records every open, message, close, wait and output line. On its virtual
// clock a wait takes no real time, so a long phrase is checked at once; in
// real time it sleeps as the real platform does and stamps events with the
// steady clock.
class aufnahme_plattform : public midi_plattform {
public:
    enum class uhrzeit { virtuell, echt };
    explicit aufnahme_plattform(uhrzeit u = uhrzeit::virtuell);

    bool oeffnen(int32_t geraet, port_handle& port) override;
    void senden(port_handle port, uint32_t nachricht) override;
    void schliessen(port_handle port) override;
    void warten(int64_t millisekunden) override;
    void ausgeben(const std::string& text) override;
    std::vector<std::optional<std::string>> ausgabeports() override { return ports_; }
    void vorbereiten() override { ++vorbereitungen_; }

    // The ports the device list shows; devices -1 and 0 .. n-1 open.
    void ports_setzen(std::vector<std::optional<std::string>> ports) { ports_ = std::move(ports); }
    // When set, every open fails, as with a device that is not there.
    void oeffnen_scheitert(bool ja) { scheitert_ = ja; }

    const std::vector<ereignis>& ereignisse() const { return ereignisse_; }
    // One readable line per event: "open -1", "on 60", "off 60", "wait 1000",
    // "close", "out <text>"; any other message as "send 0x...".
    std::vector<std::string> protokoll() const;
    // Only the note messages, as "on 60" / "off 60".
    std::vector<std::string> noten() const;
    void leeren() { ereignisse_.clear(); }
    int64_t jetzt_us() const;
    // Ports opened and not yet closed.
    int offene_ports() const { return offene_; }
    // How often the default route was got ready.
    int vorbereitungen() const { return vorbereitungen_; }

private:
    void merken(ereignis e);

    uhrzeit uhrzeit_;
    int64_t virtuell_us_ = 0;
    int64_t echt_start_ns_;
    std::vector<ereignis> ereignisse_;
    std::vector<std::optional<std::string>> ports_;
    bool scheitert_ = false;
    port_handle naechster_ = 1;
    int offene_ = 0;
    int vorbereitungen_ = 0;
};

}  // namespace kompas
