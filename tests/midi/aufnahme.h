// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/plattform/aufnahme_plattform.h"
#include "midi/midi_plattform.h"
#include "midi/midigeraet.h"

// Switches the process to a recording platform with two ports for the time
// of a test, and restores the default device afterwards.
class mit_aufnahme : public ::testing::Test {
protected:
    void SetUp() override {
        aufnahme.ports_setzen({std::string("A"), std::string("B")});
        kompas::plattform_setzen(&aufnahme);
        midigeraet = -1;
    }
    void TearDown() override {
        EXPECT_EQ(aufnahme.offene_ports(), 0) << "a phrase left its port open";
        kompas::plattform_setzen(nullptr);
        midigeraet = -1;
    }

    using zeilen = std::vector<std::string>;
    kompas::aufnahme_plattform aufnahme;
};

// What every phrase must hold whatever it was asked to play: only
// well-formed note-on messages on channel 1 (velocity 127 to start, 0 to
// end), every started key ended as often as started, no negative wait, and
// the port closed again. Empty when it holds, else what went wrong.
inline std::string phrasenfehler(const kompas::aufnahme_plattform& aufnahme) {
    std::map<uint32_t, int> klingend;
    for (const kompas::ereignis& e : aufnahme.ereignisse()) {
        if (e.was == kompas::ereignis::art::senden) {
            const uint32_t staerke = e.nachricht >> 16;
            if ((e.nachricht & 0xFF0080FFu) != 0x90u || (staerke != 0 && staerke != 127)) {
                return "malformed message " + std::to_string(e.nachricht);
            }
            klingend[(e.nachricht >> 8) & 0xFF] += staerke ? 1 : -1;
        }
        if (e.was == kompas::ereignis::art::warten && e.millisekunden < 0) {
            return "negative wait";
        }
    }
    for (const auto& [taste, offen] : klingend) {
        if (offen != 0) {
            return "key " + std::to_string(taste) + " left sounding";
        }
    }
    return aufnahme.offene_ports() == 0 ? "" : "port left open";
}
