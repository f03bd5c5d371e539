#pragma once

#include <gtest/gtest.h>

#include "midi/aufnahme_plattform.h"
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
