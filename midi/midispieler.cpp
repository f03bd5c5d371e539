// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/midispieler.h"

#include "midi/midi_nachricht.h"
#include "midi/midi_plattform.h"
#include "midi/midigeraet.h"

namespace {

// One phrase on an open port. The port is closed when the phrase goes out of
// scope, after the caller has sent every note end.
class phrase {
public:
    explicit phrase(int32_t zeiteinheit)
        : plattform_(kompas::plattform()), zeiteinheit_(zeiteinheit) {
        offen_ = plattform_.oeffnen(midigeraet, port_);
        if (!offen_) {
            plattform_.ausgeben(kompas::oeffnungsfehler);
        }
    }
    ~phrase() {
        if (offen_) {
            plattform_.schliessen(port_);
        }
    }
    phrase(const phrase&) = delete;
    phrase& operator=(const phrase&) = delete;

    bool offen() const { return offen_; }

    // Keys outside the MIDI range are not sent: such a note is a rest.
    void start(const ton& t) {
        if (kompas::gueltige_taste(t.tonhoehe)) {
            plattform_.senden(port_, kompas::note_start(t.tonhoehe));
        }
    }
    void ende(const ton& t) {
        if (kompas::gueltige_taste(t.tonhoehe)) {
            plattform_.senden(port_, kompas::note_ende(t.tonhoehe));
        }
    }
    void enden(const tonfolge& folge) {
        for (const ton& t : folge) {
            ende(t);
        }
    }

    // Computed in 64 bits so no product can overflow; a negative duration or
    // time unit waits nothing.
    void warte(const ton& t) {
        const int64_t ms = static_cast<int64_t>(t.dauer) * zeiteinheit_;
        plattform_.warten(ms > 0 ? ms : 0);
    }

private:
    kompas::midi_plattform& plattform_;
    int32_t zeiteinheit_;
    kompas::port_handle port_ = 0;
    bool offen_ = false;
};

}  // namespace

void midispieler::spiele_ton(ton t) {
    phrase p(zeiteinheit);
    if (!p.offen()) {
        return;
    }
    p.start(t);
    p.warte(t);
    p.ende(t);
}

void midispieler::spiele_einzeln(const tonfolge& folge) {
    for (const ton& t : folge) {
        spiele_ton(t);
    }
}

void midispieler::spiele_gleichzeitig(const tonfolge& folge) {
    if (folge.empty()) {
        return;
    }
    phrase p(zeiteinheit);
    if (!p.offen()) {
        return;
    }
    for (const ton& t : folge) {
        p.start(t);
    }
    p.warte(folge.front());
    p.enden(folge);
}

void midispieler::spiele_aufsteigend(const tonfolge& folge) {
    nacheinander(folge, reihenfolge::vorwaerts);
}

void midispieler::spiele_absteigend(const tonfolge& folge) {
    nacheinander(folge, reihenfolge::rueckwaerts);
}

void midispieler::nacheinander(const tonfolge& folge, reihenfolge starts) {
    if (folge.empty()) {
        return;
    }
    phrase p(zeiteinheit);
    if (!p.offen()) {
        return;
    }
    const auto einsetzen = [&p](const ton& t) {
        p.start(t);
        p.warte(t);
    };
    if (starts == reihenfolge::vorwaerts) {
        for (auto it = folge.begin(); it != folge.end(); ++it) {
            einsetzen(*it);
        }
    } else {
        for (auto it = folge.rbegin(); it != folge.rend(); ++it) {
            einsetzen(*it);
        }
    }
    // The whole chord rings for the first note's duration before it ends.
    p.warte(folge.front());
    p.enden(folge);
}
