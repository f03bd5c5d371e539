// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstdint>

namespace kompas {

// When the ALSA output writes its next block. A sound card sets the pace
// itself: a blocking write waits until it has room, so its cushion holds
// however far its clock drifts from the system's. Only a device that keeps
// nothing queued (a file, say) is paced by the steady clock, never more than
// the latency ahead of it.
class alsa_takt {
public:
    alsa_takt(int abtastrate, int64_t latenz_frames) : rate_(abtastrate), latenz_(latenz_frames) {}

    // After `frames` frames went to the device, which now holds `vorrat`
    // frames not yet played: how long to wait (microseconds on the steady
    // clock, now `jetzt_us`) before the next block.
    int64_t pause_us(int64_t frames, int64_t vorrat, int64_t jetzt_us) {
        if (vorrat >= frames) {
            nach_uhr_ = false;
            return 0;
        }
        if (!nach_uhr_) {
            nach_uhr_ = true;
            anfang_us_ = jetzt_us;
            seither_ = 0;
        }
        seither_ += frames;
        const int64_t ziel = anfang_us_ + (seither_ - latenz_) * 1'000'000 / rate_;
        return ziel > jetzt_us ? ziel - jetzt_us : 0;
    }

private:
    int rate_;
    int64_t latenz_;
    bool nach_uhr_ = false;
    int64_t anfang_us_ = 0;
    int64_t seither_ = 0;  // frames written since the clock took over
};

// Whether an ALSA device plays: it has played more of what it was given
// than before. A device that was just opened takes blocks into its buffer
// without playing any (it starts once the buffer is full); a stuck one goes
// on holding them: neither proves that the sound moves.
class alsa_spielstand {
public:
    // After `frames` more frames went to the device, which now holds
    // `vorrat` frames not yet played: true when it played some since.
    bool geschrieben(int64_t frames, int64_t vorrat) {
        geschrieben_ += frames;
        const int64_t gespielt = geschrieben_ - vorrat;
        const bool weiter = gespielt > gespielt_;
        gespielt_ = std::max(gespielt_, gespielt);
        return weiter;
    }

private:
    int64_t geschrieben_ = 0;
    int64_t gespielt_ = 0;
};

// Writes all of `frames` frames (interleaved stereo from `block`) with
// `schreiben` (snd_pcm_writei's shape): after a short write the rest, after
// an underrun, once `erholen` (snd_pcm_recover's) has readied the device,
// the rest again, so that no part of a block is ever dropped. False when
// the device failed.
template <class schreiber, class erholer>
bool ganz_schreiben(const float* block, int64_t frames, schreiber schreiben, erholer erholen) {
    int64_t geschrieben = 0;
    while (geschrieben < frames) {
        const int64_t n = schreiben(block + 2 * geschrieben, frames - geschrieben);
        if (n > 0) {
            geschrieben += n;
        } else if (n == 0) {
            return false;  // a blocking write that took nothing: the device is stuck
        } else if (erholen(static_cast<int>(n)) < 0) {
            return false;
        }
    }
    return true;
}

}  // namespace kompas
