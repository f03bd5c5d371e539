// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/linux/plattform.h"
#include "midi/echte_plattform.h"

#include <alsa/asoundlib.h>
#include <rtmidi/RtMidi.h>

#include <cstdio>
#include <memory>

#include "midi/warten.h"
#include "os/linux/alsa_ausgaenge.h"
#include "piano/eingebauter_synthesizer.h"

namespace kompas {

namespace {

class offener_port {
public:
    virtual ~offener_port() = default;
    virtual void senden(uint32_t nachricht) = 0;
};

// Open from ausgabe_starten() on; closing it lets the piano rest once it has
// been silent for a while. An output that went away during the phrase is
// reported then, as one that could not be opened: the musician heard only
// part of it, or nothing.
class synth_port : public offener_port {
public:
    synth_port(eingebauter_synthesizer& s, midi_plattform& p) : synth_(s), plattform_(p) {}
    ~synth_port() override {
        if (!synth_.ausgabe_freigeben()) {
            plattform_.ausgeben(oeffnungsfehler);
        }
    }
    void senden(uint32_t nachricht) override { synth_.nachricht(nachricht, steady_ns()); }

private:
    eingebauter_synthesizer& synth_;
    midi_plattform& plattform_;
};

class alsa_port : public offener_port {
public:
    explicit alsa_port(std::unique_ptr<RtMidiOut> out) : out_(std::move(out)) {}
    void senden(uint32_t nachricht) override { alsa_ausgaenge::senden(*out_, nachricht); }

private:
    std::unique_ptr<RtMidiOut> out_;
};

// ALSA's own messages (no /dev/snd/seq, no sound card) would go to standard
// error, from the sequencer and from the synthesizer's ALSA output alike; the
// program reports a failed opening in its own way.
void alsa_still(const char*, int, const char*, int, const char*, ...) {}

class echt : public midi_plattform {
public:
    explicit echt(ausgabewege wege = {}) : synth_(std::move(wege)) {
        snd_lib_error_set_handler(alsa_still);
    }

    bool oeffnen(int32_t geraet, port_handle& port) override {
        std::unique_ptr<offener_port> offen;
        if (geraet == -1) {
            if (synth_.ausgabe_starten()) {
                offen = std::make_unique<synth_port>(synth_, *this);
            }
        } else if (auto out = alsa_ausgaenge::oeffnen(geraet)) {
            offen = std::make_unique<alsa_port>(std::move(out));
        }
        if (!offen) {
            return false;
        }
        port = reinterpret_cast<port_handle>(offen.release());
        return true;
    }

    void senden(port_handle port, uint32_t nachricht) override {
        reinterpret_cast<offener_port*>(port)->senden(nachricht);
    }

    void schliessen(port_handle port) override { delete reinterpret_cast<offener_port*>(port); }

    void warten(int64_t millisekunden) override { blockierend_warten(millisekunden); }

    void ausgeben(const std::string& text) override {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }

    std::vector<std::optional<std::string>> ausgabeports() override {
        return alsa_ausgaenge::auflisten();
    }

    void vorbereiten() override { synth_.vorbereiten(); }

    eingebauter_synthesizer& synth() { return synth_; }

private:
    eingebauter_synthesizer synth_;
};

echt& die_echte() {
    static echt plattform;
    return plattform;
}

}  // namespace

std::unique_ptr<midi_plattform> linux_plattform(ausgabewege wege) {
    return std::make_unique<echt>(std::move(wege));
}

midi_plattform& echte_plattform() {
    return die_echte();
}

}  // namespace kompas
