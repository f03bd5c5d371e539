// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>

namespace kompas {

// Fills `frames` frames of interleaved stereo samples (32-bit float), block
// after block, on the output's own thread. `beginn_ns` (steady_ns()) is the
// moment whose message belongs at the block's first frame: the moment it
// will sound, less the output's constant delay. Messages go in at their own
// sample, so every note sounds that delay after it was sent.
using klangquelle = std::function<void(float* stereo, int frames, int64_t beginn_ns)>;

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

    // `weg` once it cannot sound any more: its server went away, refused
    // the stream, or froze.
    virtual zustand jetzt() const = 0;
    // Readies the output for a phrase within `hoechstens`: waits while it
    // connects, wakes it from its rest, and makes sure that its server still
    // takes audio. True when it plays then; it does not rest until freigeben().
    virtual bool belegen(std::chrono::milliseconds hoechstens) = 0;
    // The phrase is over; once its sound has faded, the rest time runs.
    virtual void freigeben() = 0;
    // Whether its server or device ever took audio.
    virtual bool hat_gespielt() const { return true; }
};

// How long an output that has been taking audio may go without asking for
// more before it counts as gone: far longer than any period, shorter than a
// user's patience.
constexpr std::chrono::milliseconds stillstand_grenze{400};

// How long an output plays silence after the last sound faded before it
// rests: 20 s, longer than a musician's pause between two exercises.
constexpr std::chrono::milliseconds standard_ruhezeit{20'000};

// The state of one output and the only ways it changes. Every transition
// happens under the output's own lock and wakes whoever waits on it; the
// state itself can be read from any thread.
//
//   verbindet --angefragt--> spielt --ruhen--> ruht --wecken--> verbindet
//   spielt --verstummt--> weg (no request for stillstand_grenze: it froze)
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

    tonausgabe::zustand jetzt() const { return stand_; }
    // Whether the sound moves for a phrase whose proof counts from
    // `beginn_ns`: `spielt`, and the server has asked for audio since. A
    // request from before proves nothing: the server may have stopped
    // right after it.
    bool bewegt_seit(int64_t beginn_ns) const;

    void angefragt(int64_t jetzt_ns);  // the server took audio and asks for more
    void ruhen();                      // spielt -> ruht: the stream is corked, the device closed
    void wecken();                     // ruht -> verbindet: uncorked, or the device opens again
    void verstummt(int64_t jetzt_ns);  // spielt -> weg, once no request came for too long
    void verloren();                   // -> weg, from every state
    void neu_oeffnen();                // weg -> verbindet

private:
    void wechseln(std::initializer_list<tonausgabe::zustand> von, tonausgabe::zustand nach);

    std::function<void()> wecker_;
    std::atomic<tonausgabe::zustand> stand_{tonausgabe::zustand::verbindet};
    int64_t letzte_anfrage_ns_ = 0;
};

// The proof that a server takes audio, from its answers to questions for
// its read position while a phrase waits (its requests for audio prove it
// too: see ausgabestand). It decides, answer by answer, what to ask next;
// the output does the asking.
//
// Only what comes after the second answer of a phrase counts: up to the
// first, the server may still pass on audio it took before the press
// (PipeWire's pulse layer, busy, told of the last cycle before its graph
// froze a few milliseconds late). Answers to questions from before the
// phrase prove nothing. A failed answer is asked again.
//
// PulseAudio takes each answer from the thread that moves its sink's sound,
// in the moment it answers: there the first answer after the press proves
// that the sound moves, without waiting for the sink's next block.
class lesebeweis {
public:
    enum class schritt { warten, jetzt_fragen, gleich_fragen, bewiesen };

    // A phrase begins to wait at `jetzt_ns`; a stream that is not yet ready
    // has no news from before and counts from here. `antwort_beweist`: an
    // answer of this phrase proves by itself that the server's sound moves.
    schritt beginnen(bool strom_bereit, int64_t jetzt_ns, bool antwort_beweist = false);
    void gefragt() { ++offen_; }
    // The answer to a question: the read position, or nothing (failed).
    schritt antwort(bool gueltig, int64_t lesestelle, int64_t jetzt_ns);
    void beenden() { phase_ = phase::aus; }
    bool fragt() const { return phase_ != phase::aus && phase_ != phase::bewiesen; }
    // From when on the server's news counts; none of it yet.
    std::optional<int64_t> ab_ns() const { return ab_ns_; }

private:
    // Where a phrase's proof stands: it waits for the first answer, then
    // for the second, whose read position the later ones must pass.
    enum class phase { aus, erste_antwort, zweite_antwort, weiter_gelesen, bewiesen };

    phase phase_ = phase::aus;
    bool antwort_beweist_ = false;
    int offen_ = 0;  // questions not yet answered
    int alte_ = 0;   // of those, asked before this phrase
    int64_t lesestelle_ab_ = 0;
    std::optional<int64_t> ab_ns_;
};

// When the audio an output writes sounds, kept on one steady line: each
// block follows the last by its length, and the output's measurement of
// it (taken when its thread wakes, with that wake-up's jitter) only pulls
// the line by a sixteenth of its error. A measurement far off the line (the
// stream ran dry, the server's delay changed, a rest) starts it anew. So
// the notes are placed by the audio's own clock, not by when a thread woke.
class zeitleiste {
public:
    explicit zeitleiste(int abtastrate) : rate_(abtastrate) {}
    // A block of `frames` frames whose first was measured to sound at
    // `gemessen_ns`: when it sounds on the line.
    int64_t block(int64_t gemessen_ns, int frames);

private:
    int rate_;
    int64_t naechster_ns_ = 0;  // when the next block sounds; 0: no line yet
};

// Decides when an output rests: after `ruhezeit` of audio that stayed below
// hearing, with no phrase open. Fed block by block by the output's thread
// while phrases open and close on another, under a lock of its own.
class ruhewaechter {
public:
    ruhewaechter(int abtastrate, std::chrono::milliseconds ruhe);

    void belegen();
    void freigeben();
    bool offen() const;  // a phrase is open
    // After each block of interleaved stereo samples: true when the output
    // should rest now.
    bool nach_block(const float* stereo, int frames);

private:
    mutable std::mutex sperre_;
    int64_t grenze_;
    int64_t stille_ = 0;  // frames of silence in a row
    int offen_ = 0;       // phrases open
};

// What every output shares: a source, a rate, a rest and a state, and how a
// phrase takes and leaves it. A phrase is ready once the sound has moved
// since it began to wait, else the output is lost; one that stopped asking
// for audio during the phrase froze.
class grundausgabe : public tonausgabe {
public:
    zustand jetzt() const override { return stand_.jetzt(); }
    bool belegen(std::chrono::milliseconds hoechstens) override;
    void freigeben() override;

protected:
    grundausgabe(klangquelle quelle, int abtastrate, std::chrono::milliseconds ruhe);

    // The output's lock, and waking whoever waits under it.
    virtual void sperren() = 0;
    virtual void entsperren() = 0;
    virtual void signal_geben() = 0;
    // Under the lock, letting it go meanwhile: until `fertig` holds or
    // `hoechstens` has passed.
    virtual void warten(std::chrono::milliseconds hoechstens,
                        const std::function<bool()>& fertig) = 0;
    // Under the lock, as a phrase begins to wait at `beginn_ns`: wakes a
    // resting output and starts to look for proof that its sound moves.
    virtual void anlaufen(int64_t beginn_ns) = 0;
    // The phrase waits no more.
    virtual void angelaufen() {}
    // Under the lock, as a phrase ends.
    virtual void abgelaufen() {}
    // From when on the server's news proves that the sound moves; none of
    // it yet.
    virtual std::optional<int64_t> beweis_ab(int64_t beginn_ns) const { return beginn_ns; }

    klangquelle quelle_;
    const int rate_;
    ruhewaechter ruhe_;
    ausgabestand stand_;
};

// A grundausgabe under a lock and a condition of its own, for an output
// whose thread is its own (no sound server's loop to lock).
class ausgabe_mit_sperre : public grundausgabe {
protected:
    using grundausgabe::grundausgabe;
    void sperren() override { sperre_.lock(); }
    void entsperren() override { sperre_.unlock(); }
    void signal_geben() override { signal_.notify_all(); }
    void warten(std::chrono::milliseconds hoechstens,
                const std::function<bool()>& fertig) override {
        signal_.wait_for(sperre_, hoechstens, fertig);
    }

    std::mutex sperre_;
    std::condition_variable_any signal_;
};

// The desktop's sound server: PulseAudio, or PipeWire's pulse layer.
// Each rests after `ruhe` of silence.
std::unique_ptr<tonausgabe> pulse_ausgabe(klangquelle quelle, int abtastrate,
                                          std::chrono::milliseconds ruhe);
// PipeWire through its own API; nothing where no PipeWire answers.
std::unique_ptr<tonausgabe> pipewire_ausgabe(klangquelle quelle, int abtastrate,
                                             std::chrono::milliseconds ruhe);
// ALSA's default device, for systems without a sound server.
std::unique_ptr<tonausgabe> alsa_ausgabe(klangquelle quelle, int abtastrate,
                                         std::chrono::milliseconds ruhe);

}  // namespace kompas
