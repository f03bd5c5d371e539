// SPDX-License-Identifier: GPL-3.0-or-later
#include "piano/tonausgabe.h"

#include <cmath>

#include "midi/warten.h"

namespace kompas {

namespace {

// Below the smallest step of 16-bit audio: nothing a listener can hear.
constexpr float hoerschwelle = 1.0f / 32768;

}  // namespace

// True only while the state is spielt and the last request came at or after beginn_ns, so a
// request made before that moment proves nothing.
bool ausgabestand::bewegt_seit(int64_t beginn_ns) const {
    return stand_ == tonausgabe::zustand::spielt && letzte_anfrage_ns_ >= beginn_ns;
}

// The first request after connecting turns verbindet into spielt, and wechseln wakes any waiter;
// in every other state the waiter is woken directly.
void ausgabestand::angefragt(int64_t jetzt_ns) {
    letzte_anfrage_ns_ = jetzt_ns;
    if (stand_ == tonausgabe::zustand::verbindet) {
        wechseln({tonausgabe::zustand::verbindet}, tonausgabe::zustand::spielt);
    } else {
        wecker_();  // a phrase may wait for this request
    }
}

void ausgabestand::ruhen() {
    wechseln({tonausgabe::zustand::spielt}, tonausgabe::zustand::ruht);
}

void ausgabestand::wecken() {
    wechseln({tonausgabe::zustand::ruht}, tonausgabe::zustand::verbindet);
}

// The move from spielt to weg happens only when no request has come for longer than
// stillstand_grenze; otherwise the state stays as it is.
void ausgabestand::verstummt(int64_t jetzt_ns) {
    if (jetzt_ns - letzte_anfrage_ns_ >
        std::chrono::duration_cast<std::chrono::nanoseconds>(stillstand_grenze).count()) {
        wechseln({tonausgabe::zustand::spielt}, tonausgabe::zustand::weg);
    }
}

void ausgabestand::verloren() {
    wechseln(
        {tonausgabe::zustand::verbindet, tonausgabe::zustand::spielt, tonausgabe::zustand::ruht},
        tonausgabe::zustand::weg);
}

void ausgabestand::neu_oeffnen() {
    wechseln({tonausgabe::zustand::weg}, tonausgabe::zustand::verbindet);
}

// The state changes only from one of the states in von. The waiter is woken only on a change, and
// from any other state the call does nothing.
void ausgabestand::wechseln(std::initializer_list<tonausgabe::zustand> von,
                            tonausgabe::zustand nach) {
    for (const tonausgabe::zustand z : von) {
        if (stand_ == z) {
            stand_ = nach;
            wecker_();
            return;
        }
    }
}

// Requests still open now are counted in alte_, so that their answers are later dropped. When the
// stream is not ready, ab_ns_ is set to now and the caller waits.
lesebeweis::schritt lesebeweis::beginnen(bool strom_bereit, int64_t jetzt_ns,
                                         bool antwort_beweist) {
    antwort_beweist_ = antwort_beweist;
    phase_ = phase::erste_antwort;
    alte_ = offen_;
    ab_ns_ = strom_bereit ? std::nullopt : std::optional<int64_t>(jetzt_ns);
    return strom_bereit ? schritt::jetzt_fragen : schritt::warten;
}

// Proof comes from the first valid fresh answer when that answer proves on its own. Otherwise the
// second answer records the read position, and a later answer must show a greater one. For
// example, with position 100 at the second answer, a reply of 100 asks again and a reply of 150
// proves.
lesebeweis::schritt lesebeweis::antwort(bool gueltig, int64_t lesestelle, int64_t jetzt_ns) {
    --offen_;
    if (alte_ > 0) {
        --alte_;
        return schritt::warten;
    }
    if (!fragt()) {
        return schritt::warten;
    }
    if (!gueltig) {
        return schritt::gleich_fragen;
    }
    switch (phase_) {
        case phase::erste_antwort:
            if (antwort_beweist_) {
                ab_ns_ = jetzt_ns;
                phase_ = phase::bewiesen;
                return schritt::bewiesen;
            }
            phase_ = phase::zweite_antwort;
            return schritt::jetzt_fragen;
        case phase::zweite_antwort:
            ab_ns_ = jetzt_ns;
            lesestelle_ab_ = lesestelle;
            phase_ = phase::weiter_gelesen;
            return schritt::gleich_fragen;
        default:
            if (lesestelle <= lesestelle_ab_) {
                return schritt::gleich_fragen;
            }
            phase_ = phase::bewiesen;
            return schritt::bewiesen;
    }
}

// Smooths the block times. The first call, or a measurement more than 10 ms off, resets to the
// measurement; otherwise the estimate moves by 1/16 of the error. For example, 1,000,000 predicted
// and 1,160,000 measured gives 1,010,000. The next estimate adds the block's length: 480 frames at
// 48000 Hz add 10 ms.
int64_t zeitleiste::block(int64_t gemessen_ns, int frames) {
    constexpr int64_t weit_ns = 10'000'000;
    if (naechster_ns_ == 0 || std::abs(gemessen_ns - naechster_ns_) > weit_ns) {
        naechster_ns_ = gemessen_ns;
    } else {
        naechster_ns_ += (gemessen_ns - naechster_ns_) / 16;
    }
    const int64_t dieser = naechster_ns_;
    naechster_ns_ += int64_t{frames} * 1'000'000'000 / rate_;
    return dieser;
}

// The limit is counted in frames: 48000 Hz and 500 ms give 24000.
ruhewaechter::ruhewaechter(int abtastrate, std::chrono::milliseconds ruhe)
    : grenze_(static_cast<int64_t>(abtastrate) * ruhe.count() / 1000) {}

void ruhewaechter::belegen() {
    std::lock_guard<std::mutex> halt(sperre_);
    ++offen_;
    stille_ = 0;
}

void ruhewaechter::freigeben() {
    std::lock_guard<std::mutex> halt(sperre_);
    if (offen_ > 0) {
        --offen_;
    }
}

bool ruhewaechter::offen() const {
    std::lock_guard<std::mutex> halt(sperre_);
    return offen_ > 0;
}

// Any sample at or above the threshold resets the silent count. Rest is reported only when nobody
// holds the output and enough silent frames have gathered.
bool ruhewaechter::nach_block(const float* stereo, int frames) {
    std::lock_guard<std::mutex> halt(sperre_);
    for (int i = 0; i < 2 * frames; ++i) {
        if (std::fabs(stereo[i]) >= hoerschwelle) {
            stille_ = 0;
            return false;
        }
    }
    stille_ += frames;
    return offen_ == 0 && stille_ >= grenze_;
}

grundausgabe::grundausgabe(klangquelle quelle, int abtastrate, std::chrono::milliseconds ruhe)
    : quelle_(std::move(quelle)),
      rate_(abtastrate),
      ruhe_(abtastrate, ruhe),
      stand_([this] { signal_geben(); }) {}

bool grundausgabe::belegen(std::chrono::milliseconds hoechstens) {
    sperren();
    // From here on the output does not rest: not even on the block it
    // plays while it wakes.
    ruhe_.belegen();
    // The wait ends early if the output is lost. When it fails, the output is marked lost and the
    // hold taken above is released.
    const int64_t beginn = steady_ns();
    anlaufen(beginn);
    const auto bewegt = [this, beginn] {
        const std::optional<int64_t> ab = beweis_ab(beginn);
        return ab && stand_.bewegt_seit(*ab);
    };
    warten(hoechstens, [&] { return stand_.jetzt() == zustand::weg || bewegt(); });
    angelaufen();
    const bool bereit = bewegt();
    if (!bereit) {
        stand_.verloren();
        ruhe_.freigeben();
    }
    entsperren();
    return bereit;
}

void grundausgabe::freigeben() {
    sperren();
    // After the hold is released, verstummt drops the output only if no request has come for
    // longer than stillstand_grenze.
    abgelaufen();
    ruhe_.freigeben();
    stand_.verstummt(steady_ns());
    entsperren();
}

}  // namespace kompas
