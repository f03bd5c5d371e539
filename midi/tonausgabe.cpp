#include "midi/tonausgabe.h"

namespace kompas {

namespace {

int64_t jetzt_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

tonausgabe::zustand ausgabestand::jetzt() const {
    const tonausgabe::zustand z = stand_;
    // A server that stopped asking for audio (frozen, say) cannot sound.
    if (z == tonausgabe::zustand::spielt &&
        jetzt_ns() - letzte_anfrage_ns_ >
            std::chrono::duration_cast<std::chrono::nanoseconds>(stillstand_grenze).count()) {
        return tonausgabe::zustand::weg;
    }
    return z;
}

void ausgabestand::setzen(tonausgabe::zustand z) {
    if (z == tonausgabe::zustand::spielt) {
        angefragt();
    }
    // Once gone, an output stays gone.
    if (stand_ != tonausgabe::zustand::weg) {
        stand_ = z;
    }
}

void ausgabestand::angefragt() {
    letzte_anfrage_ns_ = jetzt_ns();
}

}  // namespace kompas
