// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace kompas {

// Fills `frames` frames of interleaved stereo samples (32-bit float). Called
// on the output's own thread, block after block, for as long as it plays.
using klangquelle = std::function<void(float* stereo, int frames)>;

// A stream of the program's own to the system's sound output, fed from a
// klangquelle on a thread of its own. It starts connecting when it is made
// and never blocks its maker; destroying it ends its thread within a bounded
// time, whatever the sound server does.
//
// After a while of silence with no phrase open it rests: its stream is
// corked or its device closed, and none of its threads wakes until the next
// phrase brings it back.
class tonausgabe {
public:
    enum class zustand { verbindet, spielt, ruht, weg };

    virtual ~tonausgabe() = default;

    // `spielt` while the output takes audio; `ruht` while it rests; `weg`
    // once it cannot sound any more: the server went away, refused the
    // stream, or stopped taking audio (frozen).
    virtual zustand jetzt() const = 0;
    // Readies the output for a phrase within `hoechstens`: waits while it
    // connects, wakes it from its rest, and makes sure that its server still
    // answers. True when it plays then; it does not rest until freigeben().
    virtual bool belegen(std::chrono::milliseconds hoechstens) = 0;
    // The phrase is over; once its sound has faded, the rest time runs.
    virtual void freigeben() = 0;
    // How often the output ran dry since it started (each a gap in the sound).
    virtual int64_t aussetzer() const = 0;
    // The notes of this moment of the phrase have all been handed to the
    // synthesizer. The first ones of a phrase that began after a silence
    // then sound as soon as the output can: ahead of the silence already
    // waiting at the server.
    virtual void noten_gesendet() {}
};

// How long an output that has been taking audio may go without asking for
// more before it counts as gone: far longer than any period, shorter than a
// user's patience.
constexpr std::chrono::milliseconds stillstand_grenze{400};

// How long an output plays silence after the last sound faded before it
// rests: 20 s, longer than a musician's pause between two exercises.
std::chrono::milliseconds ruhezeit();
// For tests only: the rest time of the outputs made from now on.
void ruhezeit_setzen(std::chrono::milliseconds zeit);

// The state of one output and the only ways it changes. Every transition
// happens under the output's own lock (its caller holds it) and wakes
// whoever waits on that lock; the state itself can be read from any thread.
//
//   verbindet --angefragt--> spielt --ruhen--> ruht --wecken--> verbindet
//   any --verloren--> weg --neu_oeffnen--> verbindet (an output that can
//   open its device again; a server's stream is replaced instead)
//
// `spielt` is earned, never assumed: only a request of the server for more
// audio, after it has taken some, shows that the sound moves. A server can
// answer every question (a cork, a timing query) while nothing takes its
// audio: PipeWire's pulse layer does so while the graph behind it is stuck.
class ausgabestand {
public:
    explicit ausgabestand(std::function<void()> wecker) : wecker_(std::move(wecker)) {}

    // `spielt` turns into `weg` once the server has not asked for audio for
    // stillstand_grenze: it froze.
    tonausgabe::zustand jetzt() const;
    // Whether the sound moves for a phrase that began waiting at `beginn_ns`
    // (steady_ns()): `spielt`, and the server has asked for audio since, so
    // it took some. A request from before proves nothing: the server may
    // have stopped right after it. The wait costs at most one request
    // interval of the server's.
    bool bewegt_seit(int64_t beginn_ns) const;
    int64_t aussetzer() const { return aussetzer_; }

    void angefragt();  // the server took audio and asks for more
    void ausgesetzt() { ++aussetzer_; }
    void ruhen();        // spielt -> ruht: the stream is corked, the device closed
    void wecken();       // ruht -> verbindet: uncorked, or the device opens again
    void verloren();     // -> weg, from every state
    void neu_oeffnen();  // weg -> verbindet

private:
    void wechseln(tonausgabe::zustand von, tonausgabe::zustand nach);

    std::function<void()> wecker_;
    std::atomic<tonausgabe::zustand> stand_{tonausgabe::zustand::verbindet};
    std::atomic<int64_t> letzte_anfrage_ns_{0};
    std::atomic<int64_t> aussetzer_{0};
};

// Decides when an output rests: after `ruhezeit` of audio that stayed below
// hearing, with no phrase open. Fed block by block by the output's thread;
// it and belegen()/freigeben() run under the output's lock.
class ruhewaechter {
public:
    explicit ruhewaechter(int abtastrate, std::chrono::milliseconds ruhe = ruhezeit());

    void belegen();
    void freigeben();
    bool offen() const { return offen_ > 0; }       // a phrase is open
    int64_t still_seit() const { return stille_; }  // frames of silence in a row
    // After each block of interleaved stereo samples: true when the output
    // should rest now.
    bool nach_block(const float* stereo, int frames);

private:
    int64_t grenze_;
    int64_t stille_ = 0;  // frames of silence in a row
    int offen_ = 0;       // phrases open
};

// The desktop's sound server: PulseAudio, or PipeWire's pulse layer.
std::unique_ptr<tonausgabe> pulse_ausgabe(klangquelle quelle, int abtastrate);
// ALSA's default device, for systems without a sound server.
std::unique_ptr<tonausgabe> alsa_ausgabe(klangquelle quelle, int abtastrate);

}  // namespace kompas
