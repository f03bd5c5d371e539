// SPDX-License-Identifier: GPL-3.0-or-later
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
    if (z == tonausgabe::zustand::spielt &&
        steady_ns() - letzte_anfrage_ns_ >
            std::chrono::duration_cast<std::chrono::nanoseconds>(stillstand_grenze).count()) {
        return tonausgabe::zustand::weg;
    }
    return z;
}

bool ausgabestand::bewegt_seit(int64_t beginn_ns) const {
    if (jetzt() != tonausgabe::zustand::spielt) {
        return false;
    }
    return letzte_anfrage_ns_ >= beginn_ns;
}

void ausgabestand::angefragt() {
    letzte_anfrage_ns_ = steady_ns();
    if (stand_ == tonausgabe::zustand::verbindet) {
        stand_ = tonausgabe::zustand::spielt;
    }
    wecker_();  // a phrase may wait for this request
}

void ausgabestand::ruhen() {
    wechseln(tonausgabe::zustand::spielt, tonausgabe::zustand::ruht);
}

void ausgabestand::wecken() {
    wechseln(tonausgabe::zustand::ruht, tonausgabe::zustand::verbindet);
}

void ausgabestand::verloren() {
    stand_ = tonausgabe::zustand::weg;
    wecker_();
}

void ausgabestand::neu_oeffnen() {
    wechseln(tonausgabe::zustand::weg, tonausgabe::zustand::verbindet);
}

void ausgabestand::wechseln(tonausgabe::zustand von, tonausgabe::zustand nach) {
    if (stand_ == von) {
        stand_ = nach;
        wecker_();
    }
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
