#include "piano/tonausgabe.h"

#include "midi/warten.h"

namespace kompas {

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
    // Once gone, an output stays gone.
    if (stand_ != tonausgabe::zustand::weg) {
        stand_ = z;
    }
}

void ausgabestand::angefragt() {
    letzte_anfrage_ns_ = steady_ns();
}

}  // namespace kompas
