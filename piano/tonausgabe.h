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
class tonausgabe {
public:
    enum class zustand { verbindet, spielt, weg };

    virtual ~tonausgabe() = default;

    // `spielt` while the output takes audio; `weg` once it cannot sound any
    // more: the server went away, refused the stream, or stopped taking
    // audio (frozen).
    virtual zustand jetzt() const = 0;
    // Waits while the output is still connecting, at most `hoechstens`;
    // true when it plays then.
    virtual bool warten_bis_bereit(std::chrono::milliseconds hoechstens) = 0;
    // How often the output ran dry since it started (each a gap in the sound).
    virtual int64_t aussetzer() const = 0;
};

// How long an output that has been taking audio may go without asking for
// more before it counts as gone: far longer than any period, shorter than a
// user's patience.
constexpr std::chrono::milliseconds stillstand_grenze{400};

// What every output keeps of itself, written on its thread and read by the
// player's: its state, when it last asked for audio, how often it ran dry.
class ausgabestand {
public:
    tonausgabe::zustand jetzt() const;
    void setzen(tonausgabe::zustand z);
    void angefragt();  // the output has just asked for audio
    void ausgesetzt() { ++aussetzer_; }
    int64_t aussetzer() const { return aussetzer_; }

private:
    std::atomic<tonausgabe::zustand> stand_{tonausgabe::zustand::verbindet};
    std::atomic<int64_t> letzte_anfrage_ns_{0};
    std::atomic<int64_t> aussetzer_{0};
};

// The desktop's sound server: PulseAudio, or PipeWire's pulse layer.
std::unique_ptr<tonausgabe> pulse_ausgabe(klangquelle quelle, int abtastrate);
// ALSA's default device, for systems without a sound server.
std::unique_ptr<tonausgabe> alsa_ausgabe(klangquelle quelle, int abtastrate);

}  // namespace kompas
