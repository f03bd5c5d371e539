// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "midi/midi_nachricht.h"
#include "piano/eingebauter_synthesizer.h"
#include "tests/audio/klanganalyse.h"

namespace {

// The built-in piano rendered without any output device.
class synthesizer_test : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(synth.laden()) << "no General MIDI sound font installed"; }

    void rendern(double sekunden) {
        const int frames = static_cast<int>(sekunden * synth.abtastrate());
        std::vector<float> links(frames), rechts(frames);
        synth.rendern(links.data(), rechts.data(), frames);
        for (int i = 0; i < frames; ++i) {
            klang.proben.push_back((links[i] + rechts[i]) / 2);
        }
    }
    double jetzt() const { return klang.sekunden(); }

    kompas::eingebauter_synthesizer synth;
    klanganalyse::signal klang;
};

TEST_F(synthesizer_test, keys_sound_at_their_equal_tempered_pitch) {
    klang.rate = synth.abtastrate();
    for (const auto& [taste, hertz] :
         {std::pair{69, 440.0}, {60, 261.63}, {50, 146.83}, {89, 1396.91}, {48, 130.81}}) {
        const double anfang = jetzt();
        synth.nachricht(kompas::note_start(taste));
        rendern(1.0);
        synth.nachricht(kompas::note_ende(taste));
        rendern(2.0);
        EXPECT_NEAR(klanganalyse::spektraler_grundton(klang, anfang + 0.1, 0.8), hertz,
                    hertz * 0.01)
            << "key " << taste;
    }
}

TEST_F(synthesizer_test, a_note_sounds_at_once_and_stops_when_it_ends) {
    klang.rate = synth.abtastrate();
    rendern(0.2);
    EXPECT_LT(klanganalyse::pegel(klang, 0, 0.2), 1e-5) << "sound before any note";
    const size_t start = klang.proben.size();
    synth.nachricht(kompas::note_start(60));
    rendern(1.0);
    size_t erste = start;
    while (erste < klang.proben.size() && std::abs(klang.proben[erste]) < 1e-3f) {
        ++erste;
    }
    const double verzug_ms = 1000.0 * (erste - start) / klang.rate;
    EXPECT_LT(verzug_ms, 5.0) << "the note start was not heard within 5 ms";
    const double klingend = klanganalyse::pegel(klang, 0.3, 0.5);
    EXPECT_GT(klingend, 0.01);

    // A note-on with velocity 0 ends the note: a second later only a trace of
    // the release is left.
    synth.nachricht(kompas::note_ende(60));
    rendern(1.5);
    EXPECT_LT(klanganalyse::pegel(klang, jetzt() - 0.2, 0.2), klingend / 100);
}

TEST_F(synthesizer_test, other_messages_are_understood_as_a_midi_device_would) {
    klang.rate = synth.abtastrate();
    synth.nachricht(0x007F4590);  // note-on key 69
    rendern(0.5);
    synth.nachricht(0x00404580);  // note-off key 69
    rendern(1.5);
    EXPECT_GT(klanganalyse::pegel(klang, 0.1, 0.3), 0.01);
    EXPECT_LT(klanganalyse::pegel(klang, 1.8, 0.2), klanganalyse::pegel(klang, 0.1, 0.3) / 100);
}

}  // namespace
