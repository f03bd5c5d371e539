// SPDX-License-Identifier: GPL-3.0-or-later
#include <alsa/asoundlib.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "midi/warten.h"
#include "os/linux/echtzeit.h"
#include "piano/alsa_takt.h"
#include "piano/tonausgabe.h"

namespace kompas {

namespace {

// ALSA decides its period from the latency asked for; about a quarter of it.
constexpr unsigned latenz_us = 20'000;
constexpr int block_frames = 128;
// How long the end of the output waits for its thread.
constexpr std::chrono::milliseconds abschied{500};

using zustand = tonausgabe::zustand;

// What the output's thread is doing: waiting for the next opening, working
// with the device (opening, playing or closing it), told to end, or ended.
enum class faden_stand { wartet, arbeitet, soll_enden, beendet };

// What the output and its thread share, all under `sperre`. The thread opens
// the device when the output is `verbindet` and the thread `wartet`, plays
// until the output rests, goes or fails, closes the device and waits again:
// one thread for the output's whole life, however often the device opens.
struct gemeinsam {
    gemeinsam(int rate, std::chrono::milliseconds ruhezeit)
        : ruhe(rate, ruhezeit), stand([this] { signal.notify_all(); }) {}

    std::mutex sperre;
    std::condition_variable signal;
    klangquelle quelle;
    ruhewaechter ruhe;
    ausgabestand stand;
    faden_stand faden = faden_stand::wartet;

    // The thread's transitions, each waking whoever waits: wartet ->
    // arbeitet -> wartet while the device opens, plays and closes; the
    // output's end -> soll_enden -> beendet.
    void faden_wechseln(faden_stand von, faden_stand nach) {
        if (faden == von) {
            faden = nach;
            signal.notify_all();
        }
    }
};

// How many frames the device holds that it has not played yet.
int64_t vorrat(snd_pcm_t* pcm) {
    snd_pcm_sframes_t frames = 0;
    return snd_pcm_delay(pcm, &frames) < 0 ? 0 : frames;
}

// Plays on an open device until the output rests or goes, or the device fails.
void spielen(gemeinsam& g, snd_pcm_t* pcm, int rate) {
    std::vector<float> block(2 * block_frames);
    const int64_t latenz = static_cast<int64_t>(rate) * latenz_us / 1'000'000;
    alsa_takt takt(rate, latenz);
    alsa_spielstand spielstand;
    int64_t aussetzer = 0;  // the device's underruns, heard as gaps: not counted further
    for (;;) {
        {
            std::lock_guard<std::mutex> halt(g.sperre);
            if (g.faden == faden_stand::soll_enden || g.stand.jetzt() == zustand::weg) {
                return;
            }
            // The block sounds after what the device still holds; every
            // note the device's latency after its message.
            const int64_t beginn = steady_ns() + (vorrat(pcm) - latenz) * 1'000'000'000 / rate;
            g.quelle(block.data(), block_frames, beginn);
            if (g.ruhe.nach_block(block.data(), block_frames)) {
                g.stand.ruhen();
                return;
            }
        }
        // Waits while the device has no room for the block.
        const bool geschrieben = ganz_schreiben(
            block.data(), block_frames,
            [pcm](const float* daten, int64_t frames) {
                return static_cast<int64_t>(
                    snd_pcm_writei(pcm, daten, static_cast<snd_pcm_uframes_t>(frames)));
            },
            [pcm](int fehler) { return snd_pcm_recover(pcm, fehler, 1); }, aussetzer);
        const int64_t noch = vorrat(pcm);
        {
            std::lock_guard<std::mutex> halt(g.sperre);
            if (!geschrieben) {
                g.stand.verloren();
                return;
            }
            if (spielstand.geschrieben(block_frames, noch)) {
                g.stand.angefragt(steady_ns());  // the device plays: the sound moves
            }
        }
        const int64_t pause = takt.pause_us(block_frames, noch, steady_ns() / 1000);
        if (pause > 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(pause));
        }
    }
}

void faden(const std::shared_ptr<gemeinsam>& g, int rate) {
    std::unique_ptr<echtzeitanfrage> echtzeit;
    std::unique_lock<std::mutex> halt(g->sperre);
    for (;;) {
        g->signal.wait(halt, [&g] {
            return g->faden == faden_stand::soll_enden || g->stand.jetzt() == zustand::verbindet;
        });
        if (g->faden == faden_stand::soll_enden) {
            break;
        }
        g->faden_wechseln(faden_stand::wartet, faden_stand::arbeitet);
        halt.unlock();
        // Opening may take long (a plug-in that waits for a server): the
        // player waits for it only as long as it allows.
        snd_pcm_t* pcm = nullptr;
        const bool offen =
            snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) >= 0 &&
            snd_pcm_set_params(pcm, SND_PCM_FORMAT_FLOAT, SND_PCM_ACCESS_RW_INTERLEAVED, 2,
                               static_cast<unsigned>(rate), 1, latenz_us) >= 0;
        if (offen) {
            if (!echtzeit) {
                echtzeit = std::make_unique<echtzeitanfrage>(faden_id());
            }
            spielen(*g, pcm, rate);
        } else {
            std::lock_guard<std::mutex> sperre(g->sperre);
            g->stand.verloren();
        }
        if (pcm) {
            snd_pcm_close(pcm);
        }
        halt.lock();
        g->faden_wechseln(faden_stand::arbeitet, faden_stand::wartet);
    }
    g->faden_wechseln(faden_stand::soll_enden, faden_stand::beendet);
}

class alsa : public tonausgabe {
public:
    alsa(klangquelle quelle, int abtastrate, std::chrono::milliseconds ruhe)
        : g_(std::make_shared<gemeinsam>(abtastrate, ruhe)) {
        g_->quelle = std::move(quelle);
        faden_ = std::thread(faden, g_, abtastrate);
    }

    ~alsa() override {
        std::unique_lock<std::mutex> halt(g_->sperre);
        g_->quelle = nullptr;
        g_->faden_wechseln(g_->faden, faden_stand::soll_enden);
        const bool beendet = g_->signal.wait_for(
            halt, abschied, [this] { return g_->faden == faden_stand::beendet; });
        halt.unlock();
        if (beendet) {
            faden_.join();
        } else {
            // Only a device that hangs in its opening or its write (a
            // plug-in waiting for a frozen server) keeps the thread: it
            // never calls the source again. The synthesizer keeps its ALSA
            // output until the program ends, so this happens only then.
            faden_.detach();
        }
    }

    zustand jetzt() const override { return g_->stand.jetzt(); }

    // Ready once the device is seen playing (see alsa_spielstand).
    bool belegen(std::chrono::milliseconds hoechstens) override {
        std::unique_lock<std::mutex> halt(g_->sperre);
        g_->ruhe.belegen();
        const int64_t beginn = steady_ns();
        // A resting device is opened again, as is one that failed, once the
        // thread is done with it.
        g_->stand.wecken();
        if (g_->faden == faden_stand::wartet) {
            g_->stand.neu_oeffnen();
        }
        const auto bewegt = [this, beginn] { return g_->stand.bewegt_seit(beginn); };
        g_->signal.wait_for(halt, hoechstens,
                            [&] { return bewegt() || g_->stand.jetzt() == zustand::weg; });
        const bool bereit = bewegt();
        if (!bereit) {
            g_->stand.verloren();
            g_->ruhe.freigeben();
        }
        return bereit;
    }

    // A device that stopped playing during the phrase is stuck.
    void freigeben() override {
        std::lock_guard<std::mutex> halt(g_->sperre);
        g_->ruhe.freigeben();
        g_->stand.verstummt(steady_ns());
    }

private:
    std::shared_ptr<gemeinsam> g_;
    std::thread faden_;
};

}  // namespace

std::unique_ptr<tonausgabe> alsa_ausgabe(klangquelle quelle, int abtastrate,
                                         std::chrono::milliseconds ruhe) {
    return std::make_unique<alsa>(std::move(quelle), abtastrate, ruhe);
}

}  // namespace kompas
