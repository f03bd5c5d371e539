// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/plattform/aufnahme_plattform.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "midi/warten.h"

namespace kompas {

namespace {

// Reads the status from the low byte, the key from the second and the velocity from the third;
// only a 0x90 note-on with an empty top byte and velocity 127 or 0 becomes "on"/"off". Example:
// 0x007F3C90 gives "on 60", while 0x00403C90 (velocity 64) gives "send 0x00403C90".
std::string beschreibe_nachricht(uint32_t n) {
    const uint32_t status = n & 0xFF;
    const uint32_t taste = (n >> 8) & 0xFF;
    const uint32_t staerke = (n >> 16) & 0xFF;
    if (status == 0x90 && taste < 128 && (n >> 24) == 0 && (staerke == 127 || staerke == 0)) {
        return (staerke ? "on " : "off ") + std::to_string(taste);
    }
    // 24 bytes hold "send 0x", eight hex digits and the terminator.
    char text[24];
    std::snprintf(text, sizeof text, "send 0x%08X", static_cast<unsigned>(n));
    return text;
}

ereignis neues(ereignis::art was) {
    ereignis e;
    e.was = was;
    return e;
}

}  // namespace

// The steady-clock origin is taken here, so real-time stamps count from construction.
aufnahme_plattform::aufnahme_plattform(uhrzeit u) : uhrzeit_(u), echt_start_ns_(steady_ns()) {}

int64_t aufnahme_plattform::jetzt_us() const {
    if (uhrzeit_ == uhrzeit::echt) {
        return (steady_ns() - echt_start_ns_) / 1000;
    }
    return virtuell_us_;
}

void aufnahme_plattform::merken(ereignis e) {
    // The stamp is taken before a wait advances the clock, so a wait event carries the time at
    // which it began.
    e.zeit_us = jetzt_us();
    ereignisse_.push_back(std::move(e));
}

bool aufnahme_plattform::oeffnen(int32_t geraet, port_handle& port) {
    // Device -1 counts as present besides the indices 0 to size-1; the cast to int64_t keeps the
    // comparison signed, so -1 is not turned into a huge unsigned value.
    const bool vorhanden = geraet >= -1 && geraet < static_cast<int64_t>(ports_.size());
    ereignis e = neues(ereignis::art::oeffnen);
    e.geraet = geraet;
    // A failed open is still recorded, but no handle is given out and `port` is left as the caller
    // passed it.
    e.erfolg = vorhanden && !scheitert_;
    merken(e);
    if (e.erfolg) {
        // Handles count up from 1 and are never reused, even after a close.
        port = naechster_++;
        ++offene_;
    }
    return e.erfolg;
}

void aufnahme_plattform::senden(port_handle, uint32_t nachricht) {
    ereignis e = neues(ereignis::art::senden);
    e.nachricht = nachricht;
    merken(e);
}

void aufnahme_plattform::schliessen(port_handle) {
    // The count goes down for every close, whether or not the handle was opened.
    --offene_;
    merken(neues(ereignis::art::schliessen));
}

void aufnahme_plattform::warten(int64_t millisekunden) {
    ereignis e = neues(ereignis::art::warten);
    e.millisekunden = millisekunden;
    merken(e);
    if (uhrzeit_ == uhrzeit::echt) {
        blockierend_warten(millisekunden);
    } else {
        // The virtual clock stops at its end rather than overflow on absurd waits.
        const int64_t rest_ms = (INT64_MAX - virtuell_us_) / 1000;
        // Example: with virtuell_us_ at INT64_MAX - 5000, rest_ms is 5, so a wait of 1000 ms adds
        // only 5000 µs.
        virtuell_us_ += std::min(millisekunden, rest_ms) * 1000;
    }
}

void aufnahme_plattform::ausgeben(const std::string& text) {
    ereignis e = neues(ereignis::art::ausgabe);
    e.text = text;
    merken(e);
}

std::vector<std::string> aufnahme_plattform::protokoll() const {
    std::vector<std::string> zeilen;
    for (const ereignis& e : ereignisse_) {
        switch (e.was) {
            case ereignis::art::oeffnen:
                zeilen.push_back("open " + std::to_string(e.geraet) + (e.erfolg ? "" : " failed"));
                break;
            case ereignis::art::senden:
                zeilen.push_back(beschreibe_nachricht(e.nachricht));
                break;
            case ereignis::art::schliessen:
                zeilen.push_back("close");
                break;
            case ereignis::art::warten:
                zeilen.push_back("wait " + std::to_string(e.millisekunden));
                break;
            case ereignis::art::ausgabe:
                zeilen.push_back("out " + e.text);
                break;
        }
    }
    return zeilen;
}

// Every sent message is listed here, including those that are not notes, which appear as "send
// 0x..." lines.
std::vector<std::string> aufnahme_plattform::noten() const {
    std::vector<std::string> zeilen;
    for (const ereignis& e : ereignisse_) {
        if (e.was == ereignis::art::senden) {
            zeilen.push_back(beschreibe_nachricht(e.nachricht));
        }
    }
    return zeilen;
}

}  // namespace kompas
