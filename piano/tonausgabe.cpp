#include "piano/tonausgabe.h"

#include <cmath>

#include "midi/warten.h"

namespace kompas {

namespace {

// Below the smallest step of 16-bit audio: nothing a listener can hear.
constexpr float hoerschwelle = 1.0f / 32768;

std::chrono::milliseconds gesetzte_ruhezeit{20'000};

}  // namespace

std::chrono::milliseconds ruhezeit() {
    return gesetzte_ruhezeit;
}

void ruhezeit_setzen(std::chrono::milliseconds zeit) {
    gesetzte_ruhezeit = zeit;
}

tonausgabe::zustand ausgabestand::jetzt() const {
    const tonausgabe::zustand z = stand_;
    // A server that stopped asking for audio (frozen, say) cannot sound.
    if (z == tonausgabe::zustand::spielt &&
        steady_ns() - letzte_anfrage_ns_ >
            std::chrono::duration_cast<std::chrono::nanoseconds>(stillstand_grenze).count()) {
        return tonausgabe::zustand::weg;
    }
    return z;
}

void ausgabestand::setzen(tonausgabe::zustand z) {
    if (z == tonausgabe::zustand::spielt) {
        angefragt();
    }
    // Once gone, an output stays gone, whichever thread says otherwise.
    tonausgabe::zustand alt = stand_;
    while (alt != tonausgabe::zustand::weg && !stand_.compare_exchange_weak(alt, z)) {
    }
}

void ausgabestand::angefragt() {
    letzte_anfrage_ns_ = steady_ns();
}

ruhewaechter::ruhewaechter(int abtastrate, std::chrono::milliseconds ruhe)
    : grenze_(static_cast<int64_t>(abtastrate) * ruhe.count() / 1000) {}

void ruhewaechter::belegen() {
    ++offen_;
    stille_ = 0;
}

void ruhewaechter::freigeben() {
    if (offen_ > 0) {
        --offen_;
    }
}

bool ruhewaechter::nach_block(const float* stereo, int frames) {
    for (int i = 0; i < 2 * frames; ++i) {
        if (std::fabs(stereo[i]) >= hoerschwelle) {
            stille_ = 0;
            return false;
        }
    }
    stille_ += frames;
    return offen_ == 0 && stille_ >= grenze_;
}

}  // namespace kompas
