// SPDX-License-Identifier: GPL-3.0-or-later
#include <fluidsynth.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "bench/berichtsmedian.h"
#include "bench/vorbild.h"
#include "midi/midi_nachricht.h"
#include "piano/eingebauter_synthesizer.h"
#include "piano/soundfont_auszug.h"
#include "tests/audio/klanganalyse.h"

namespace {

using zustand = kompas::tonausgabe::zustand;

// An output the test drives: it renders when the test says, and is ready,
// gone or back as the test sets it.
struct testausgabe : kompas::tonausgabe {
    explicit testausgabe(kompas::klangquelle q) : quelle(std::move(q)) {}
    zustand jetzt() const override { return stand; }
    bool belegen(std::chrono::milliseconds) override {
        if (stand == zustand::weg && oeffnet_wieder) {
            stand = zustand::spielt;
        }
        return stand == zustand::spielt;
    }
    void freigeben() override {}

    kompas::klangquelle quelle;
    zustand stand = zustand::spielt;
    bool oeffnet_wieder = false;  // as ALSA's device does
    bool gespielt = true;
    bool hat_gespielt() const override { return gespielt; }
};

// The built-in piano with outputs of the test's: the sound server's, and
// no ALSA. Time runs in the rendered frames: frame n sounds at n / rate s.
class synthesizer_test : public ::testing::Test {
public:
    synthesizer_test()
        : synth({keine,
                 [this](kompas::klangquelle q, int, std::chrono::milliseconds) {
                     auto a = std::make_unique<testausgabe>(std::move(q));
                     ausgaben.push_back(a.get());
                     return std::unique_ptr<kompas::tonausgabe>(std::move(a));
                 },
                 keine}) {}
    static std::unique_ptr<kompas::tonausgabe> keine(kompas::klangquelle, int,
                                                     std::chrono::milliseconds) {
        return nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(synth.laden()) << "no General MIDI sound font installed";
        klang.rate = synth.abtastrate();
        ASSERT_TRUE(synth.ausgabe_starten());
    }

    // The stamp of the moment `sekunden` into the rendering: the piano's
    // delay is the test's to choose, here nothing.
    int64_t um(double sekunden) const { return static_cast<int64_t>(sekunden * 1e9); }

    // Renders `sekunden` more through the newest output, in blocks of
    // `block` frames.
    void rendern(double sekunden, int block = 441) {
        const size_t ende = klang.proben.size() + static_cast<size_t>(sekunden * klang.rate);
        std::vector<float> stereo(2 * block);
        while (klang.proben.size() < ende) {
            const int64_t beginn = um(klang.sekunden());
            ausgaben.back()->quelle(stereo.data(), block, beginn);
            for (int i = 0; i < block; ++i) {
                klang.proben.push_back((stereo[2 * i] + stereo[2 * i + 1]) / 2);
            }
        }
    }
    double jetzt() const { return klang.sekunden(); }
    double erster_klang(double ab) const {
        for (size_t i = klang.index(ab); i < klang.proben.size(); ++i) {
            if (std::abs(klang.proben[i]) > 1e-3f) {
                return static_cast<double>(i) / klang.rate;
            }
        }
        return -1;
    }

    std::vector<testausgabe*> ausgaben;
    kompas::eingebauter_synthesizer synth;
    klanganalyse::signal klang;
};

TEST_F(synthesizer_test, keys_sound_at_their_equal_tempered_pitch) {
    for (const auto& [taste, hertz] :
         {std::pair{69, 440.0}, {60, 261.63}, {50, 146.83}, {89, 1396.91}, {48, 130.81}}) {
        const double anfang = jetzt();
        synth.nachricht(kompas::note_start(taste), um(anfang));
        rendern(1.0);
        synth.nachricht(kompas::note_ende(taste), um(jetzt()));
        rendern(2.0);
        EXPECT_NEAR(klanganalyse::spektraler_grundton(klang, anfang + 0.1, 0.8), hertz,
                    hertz * 0.01)
            << "key " << taste;
    }
}

TEST_F(synthesizer_test, every_note_sounds_at_its_own_sample_whatever_the_blocks) {
    // Messages stamped between block boundaries, sent while earlier audio
    // was already rendered, in blocks that are no multiple of the
    // synthesizer's own: each note begins within a millisecond of its
    // stamp, the first (a sample into a render whose nearest boundary of
    // the synthesizer's ends the render before) within half a block. The second note is heard apart
    // from the first by rendering the first alone as well.
    const auto quinte = [](bool zweite) {
        struct : synthesizer_test {
            void TestBody() override {}
        } frisch;
        frisch.SetUp();
        frisch.rendern(0.2, 300);
        frisch.synth.nachricht(kompas::note_start(60), frisch.um(0.25173));
        if (zweite) {
            frisch.synth.nachricht(kompas::note_start(67), frisch.um(1.2517));
        }
        frisch.rendern(1.6, 300);
        return frisch.klang;
    };
    const klanganalyse::signal allein = quinte(false);
    klang = quinte(true);
    EXPECT_LT(klanganalyse::pegel(klang, 0, 0.2), 1e-5) << "sound before any note";
    EXPECT_NEAR(erster_klang(0.2), 0.25173, 0.00075);
    for (size_t i = 0; i < klang.proben.size(); ++i) {
        klang.proben[i] -= allein.proben[i];
    }
    EXPECT_NEAR(erster_klang(0), 1.2517, 0.001) << "a second after the first, as sent";
    // A message already late sounds at once, in the next block.
    const double spaet = jetzt();
    synth.nachricht(kompas::note_start(64), um(spaet - 0.5));
    rendern(0.5, 300);
    EXPECT_NEAR(erster_klang(spaet), spaet, 0.003);
}

// The bench finds each note of a recorded phrase by the piano's rendering
// of it alone: to the sample, a note over a sounding one as well.
TEST_F(synthesizer_test, the_bench_finds_each_note_on_of_a_phrase_to_its_sample) {
    // On the synthesizer's own block boundaries, so that each note begins
    // exactly at its stamp, the second about a second after the first.
    const double erste = 200.0 * 64 / klang.rate, zweite = erste + 692.0 * 64 / klang.rate;
    synth.nachricht(kompas::note_start(53), um(erste));
    synth.nachricht(kompas::note_start(60), um(zweite));
    rendern(zweite + 0.5, 300);
    const vorbild v = vorbild_rendern(
        {{0, 53, kompas::anschlag, 2.0}, {0, 60, kompas::anschlag, 1.0}}, klang.rate);
    const std::vector<double> orte = noten_ausrichten(klang, {erste + 0.005, zweite - 0.005}, v);
    ASSERT_EQ(orte.size(), 2u);
    EXPECT_NEAR(orte[0], erste, 0.5 / klang.rate);
    EXPECT_NEAR(orte[1], zweite, 0.5 / klang.rate);
}

// The bench's PulseAudio recorder places each fragment by the reports
// taken after the server passed it on: a rewind of the sink (a stream mixed
// in at once as it uncorks) moves every report after it, and the fragments
// after it must move with them, while a report that strays alone moves none.
TEST(berichtsmedian, places_each_fragment_by_the_reports_after_it) {
    const berichtsmedian<int>::zeitpunkt t0{};
    berichtsmedian<int> platz;
    std::vector<std::pair<int, berichtsmedian<int>::zeitpunkt>> platziert;
    for (int bericht = 0; bericht < 30; ++bericht) {
        if (bericht == 2 || bericht == 13) {
            platz.weitergegeben(bericht);
        }
        // Two reports stray by 1.5 ms; from the twelfth on the sink rewound by 4.6 ms.
        const auto anfang = bericht == 4 || bericht == 5 ? t0 + std::chrono::microseconds(1500)
                            : bericht >= 12              ? t0 - std::chrono::microseconds(4600)
                                                         : t0;
        platz.bericht(
            anfang, [&](int f, berichtsmedian<int>::zeitpunkt a) { platziert.emplace_back(f, a); });
        if (bericht == 9) {
            EXPECT_TRUE(platziert.empty()) << "placed before nine reports came after it";
        }
    }
    ASSERT_EQ(platziert.size(), 2u);
    EXPECT_EQ(platziert[0], std::make_pair(2, t0));
    EXPECT_EQ(platziert[1], std::make_pair(13, t0 - std::chrono::microseconds(4600)))
        << "placed by reports from before the rewind";
    EXPECT_FALSE(platz.wartet());
}

TEST_F(synthesizer_test, a_new_output_starts_silent_and_nothing_sent_to_a_dead_one_sounds_later) {
    synth.nachricht(kompas::note_start(60), um(jetzt()));
    rendern(0.5);
    ASSERT_GT(klanganalyse::pegel(klang, 0.2, 0.2), 0.01);
    // The server goes in the middle of the held note; the phrase ends
    // reporting it.
    ausgaben.back()->stand = zustand::weg;
    synth.nachricht(kompas::note_start(72), um(jetzt()));
    EXPECT_FALSE(synth.ausgabe_freigeben()) << "part of the phrase did not sound";
    // The next phrase gets a new server output: neither the held note nor
    // the one sent into the dead output sounds in it.
    ASSERT_TRUE(synth.ausgabe_starten());
    ASSERT_EQ(ausgaben.size(), 2u);
    const double neu = jetzt();
    rendern(0.5);
    EXPECT_LT(klanganalyse::pegel(klang, neu, 0.5), 1e-3) << "below -60 dB: nothing to hear";
    EXPECT_TRUE(synth.ausgabe_freigeben());

    // An output that opens again after it went (ALSA's device) starts
    // silent as well.
    synth.nachricht(kompas::note_start(60), um(jetzt()));
    ausgaben.back()->stand = zustand::weg;
    ausgaben.back()->oeffnet_wieder = true;
    ASSERT_TRUE(synth.ausgabe_starten());
    ASSERT_EQ(ausgaben.size(), 2u) << "the same output, opened again";
    const double wieder = jetzt();
    rendern(0.5);
    EXPECT_LT(klanganalyse::pegel(klang, wieder, 0.5), 1e-3);
}

TEST(synthesizer, plays_through_the_pulse_protocol_where_pipewire_answers_but_never_plays) {
    int nativ = 0, pulse = 0;
    kompas::eingebauter_synthesizer synth(
        {[&](kompas::klangquelle q, int, std::chrono::milliseconds) {
             ++nativ;
             auto a = std::make_unique<testausgabe>(std::move(q));
             a->stand = zustand::verbindet;
             a->gespielt = false;
             return std::unique_ptr<kompas::tonausgabe>(std::move(a));
         },
         [&](kompas::klangquelle q, int, std::chrono::milliseconds) {
             ++pulse;
             return std::unique_ptr<kompas::tonausgabe>(
                 std::make_unique<testausgabe>(std::move(q)));
         },
         synthesizer_test::keine});
    ASSERT_TRUE(synth.laden());
    EXPECT_TRUE(synth.ausgabe_starten()) << "the same press falls back";
    EXPECT_EQ(nativ, 1);
    EXPECT_EQ(pulse, 1);
    synth.ausgabe_freigeben();
    EXPECT_TRUE(synth.ausgabe_starten());
    EXPECT_EQ(nativ, 1) << "and stays with the pulse protocol";
}

TEST_F(synthesizer_test, other_messages_are_understood_as_a_midi_device_would) {
    synth.nachricht(0x007F4590, um(0));  // note-on key 69
    rendern(0.5);
    synth.nachricht(0x00404580, um(jetzt()));  // note-off key 69
    rendern(1.5);
    EXPECT_GT(klanganalyse::pegel(klang, 0.1, 0.3), 0.01);
    EXPECT_LT(klanganalyse::pegel(klang, 1.8, 0.2), klanganalyse::pegel(klang, 0.1, 0.3) / 100);
}

// FluidSynth reading its samples as the built-in piano does, with the
// sound font read whole or through the piano's own loader.
struct fluidsynth_mit_font {
    explicit fluidsynth_mit_font(bool nur_klavier) {
        fluid_settings_setint(einstellungen, "synth.dynamic-sample-loading", 1);
        synth = new_fluid_synth(einstellungen);
        if (nur_klavier) {
            fluid_synth_add_sfloader(synth, kompas::klavierlader_neu(einstellungen));
        }
        const int id = fluid_synth_sfload(synth, kompas::soundfont_finden().c_str(), 1);
        font = id == FLUID_FAILED ? nullptr : fluid_synth_get_sfont_by_id(synth, id);
    }
    ~fluidsynth_mit_font() {
        delete_fluid_synth(synth);
        delete_fluid_settings(einstellungen);
    }
    std::vector<std::string> presets() const {
        std::vector<std::string> namen;
        fluid_sfont_iteration_start(font);
        while (fluid_preset_t* p = fluid_sfont_iteration_next(font)) {
            namen.push_back(std::to_string(fluid_preset_get_banknum(p)) + ":" +
                            std::to_string(fluid_preset_get_num(p)) + " " +
                            fluid_preset_get_name(p));
        }
        return namen;
    }
    // The lowest and highest keys, soft and hard, a chord, a held pedal and
    // the reverb's tail: every zone of the piano that a phrase can reach.
    std::vector<float> spielen() {
        std::vector<float> stereo;
        const auto rendern = [&](double sekunden) {
            const size_t frames = static_cast<size_t>(sekunden * 44100);
            const size_t alt = stereo.size();
            stereo.resize(alt + 2 * frames);
            fluid_synth_write_float(synth, static_cast<int>(frames), &stereo[alt], 0, 2,
                                    &stereo[alt], 1, 2);
        };
        for (const auto& [taste, anschlag] : {std::pair{21, 127}, {108, 30}, {60, 64}, {45, 1}}) {
            fluid_synth_noteon(synth, 0, taste, anschlag);
            rendern(0.4);
            fluid_synth_noteoff(synth, 0, taste);
        }
        fluid_synth_cc(synth, 0, 64, 127);
        for (int taste : {48, 52, 55, 60, 64, 67, 72, 76, 79, 84, 88, 91, 96}) {
            fluid_synth_noteon(synth, taste % 2, taste, 20 + taste);
        }
        rendern(1.0);
        fluid_synth_cc(synth, 0, 64, 0);
        fluid_synth_all_notes_off(synth, -1);
        rendern(2.0);
        return stereo;
    }

    fluid_settings_t* einstellungen = new_fluid_settings();
    fluid_synth_t* synth = nullptr;
    fluid_sfont_t* font = nullptr;
};

TEST(klavierlader, reads_the_piano_alone_and_it_sounds_sample_for_sample_as_from_the_whole_font) {
    fluidsynth_mit_font ganz(false), klavier(true);
    ASSERT_TRUE(ganz.font) << "no General MIDI sound font installed";
    ASSERT_TRUE(klavier.font);
    const auto alle = ganz.presets();
    ASSERT_GT(alle.size(), 128u) << "a whole General MIDI font";
    const auto nur = klavier.presets();
    ASSERT_EQ(nur.size(), 1u);
    EXPECT_EQ(nur[0], alle[0]) << "bank 0, program 0: the piano";

    const std::vector<float> erwartet = ganz.spielen();
    const std::vector<float> gespielt = klavier.spielen();
    EXPECT_TRUE(gespielt == erwartet) << "samples that differ";
    EXPECT_TRUE(std::any_of(gespielt.begin(), gespielt.end(), [](float x) {
        return std::abs(x) > 0.1f;
    })) << "it sounds at all";
}

TEST(klavierlader, leaves_alone_what_it_cannot_take_apart) {
    const std::string pfad = kompas::soundfont_finden();
    ASSERT_FALSE(pfad.empty());
    const auto klavier = kompas::auszug_lesen(pfad, 0, 0);
    ASSERT_TRUE(klavier);
    std::ifstream font(pfad, std::ios::binary | std::ios::ate);
    const int64_t ganze_preset_daten =
        static_cast<int64_t>(font.tellg()) - klavier->preset_daten_ab;
    EXPECT_LT(static_cast<int64_t>(klavier->preset_daten.size()) * 10, ganze_preset_daten)
        << "the piano's tables alone";
    EXPECT_FALSE(kompas::auszug_lesen(pfad, 77, 3)) << "a preset the font lacks";
    EXPECT_FALSE(kompas::auszug_lesen("/nonexistent.sf2", 0, 0));

    // A file cut short in its preset data is no SoundFont to take apart,
    // and none that FluidSynth loads through the loader either.
    const std::string kurz = ::testing::TempDir() + "kurz.sf2";
    {
        std::ifstream ein(pfad, std::ios::binary);
        std::vector<char> anfang(static_cast<size_t>(klavier->preset_daten_ab) + 100);
        ein.read(anfang.data(), static_cast<std::streamsize>(anfang.size()));
        std::ofstream(kurz, std::ios::binary).write(anfang.data(), ein.gcount());
    }
    EXPECT_FALSE(kompas::auszug_lesen(kurz, 0, 0));
    fluid_settings_t* einstellungen = new_fluid_settings();
    fluid_synth_t* synth = new_fluid_synth(einstellungen);
    fluid_synth_add_sfloader(synth, kompas::klavierlader_neu(einstellungen));
    EXPECT_EQ(fluid_synth_sfload(synth, kurz.c_str(), 1), FLUID_FAILED);
    delete_fluid_synth(synth);
    delete_fluid_settings(einstellungen);
    std::remove(kurz.c_str());
}

}  // namespace
