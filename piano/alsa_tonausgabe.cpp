#include <alsa/asoundlib.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "midi/warten.h"
#include "piano/alsa_takt.h"
#include "piano/echtzeit.h"
#include "piano/tonausgabe.h"

namespace kompas {

namespace {

// ALSA decides its period from the latency asked for; about a quarter of it.
constexpr unsigned latenz_us = 20'000;
constexpr int block_frames = 128;
// How long the end of the output waits for its thread.
constexpr std::chrono::milliseconds abschied{500};

using zustand = tonausgabe::zustand;

// What the output and its thread share. The thread opens the device when
// asked, plays until the output rests, closes the device and waits for the
// next request: one thread for the output's whole life, however often the
// device is opened.
struct gemeinsam {
    explicit gemeinsam(int rate) : ruhe(rate) {}

    std::mutex sperre;
    std::condition_variable signal;
    // All under `sperre`:
    klangquelle quelle;
    ruhewaechter ruhe;
    bool auftrag = true;    // open the device
    bool im_gange = false;  // the thread has the device (opening, playing or closing it)
    bool ende = false;      // the output goes: the thread ends
    bool beendet = false;
    ausgabestand stand;
};

// Plays on an open device until the output rests or goes, or the device fails.
void spielen(gemeinsam& g, snd_pcm_t* pcm, int rate) {
    std::vector<float> block(2 * block_frames);
    alsa_takt takt(rate, static_cast<int64_t>(rate) * latenz_us / 1'000'000);
    for (;;) {
        {
            std::lock_guard<std::mutex> halt(g.sperre);
            if (g.ende) {
                return;
            }
            g.quelle(block.data(), block_frames);
            if (g.ruhe.nach_block(block.data(), block_frames)) {
                g.stand.setzen(zustand::ruht);
                return;
            }
        }
        g.stand.angefragt();
        // Waits while the device has no room for the block.
        const snd_pcm_sframes_t n = snd_pcm_writei(pcm, block.data(), block_frames);
        if (n == -EPIPE) {
            g.stand.ausgesetzt();
        }
        if (n < 0 && snd_pcm_recover(pcm, static_cast<int>(n), 1) < 0) {
            g.stand.setzen(zustand::weg);
            return;
        }
        snd_pcm_sframes_t vorrat = 0;
        if (snd_pcm_delay(pcm, &vorrat) < 0) {
            vorrat = 0;
        }
        const int64_t pause = takt.pause_us(n > 0 ? n : 0, vorrat, steady_ns() / 1000);
        if (pause > 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(pause));
        }
    }
}

void faden(const std::shared_ptr<gemeinsam>& g, int rate) {
    std::unique_ptr<echtzeitanfrage> echtzeit;
    std::unique_lock<std::mutex> halt(g->sperre);
    for (;;) {
        g->signal.wait(halt, [&g] { return g->ende || g->auftrag; });
        if (g->ende) {
            break;
        }
        g->auftrag = false;
        g->im_gange = true;
        halt.unlock();
        // Opening may take long (a plug-in that waits for a server): the
        // player waits for it only as long as it allows.
        snd_pcm_t* pcm = nullptr;
        const bool offen =
            snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) >= 0 &&
            snd_pcm_set_params(pcm, SND_PCM_FORMAT_FLOAT, SND_PCM_ACCESS_RW_INTERLEAVED, 2,
                               static_cast<unsigned>(rate), 1, latenz_us) >= 0;
        g->stand.setzen(offen ? zustand::spielt : zustand::weg);
        g->signal.notify_all();
        if (offen) {
            if (!echtzeit) {
                echtzeit = std::make_unique<echtzeitanfrage>(faden_id());
            }
            spielen(*g, pcm, rate);
        }
        if (pcm) {
            snd_pcm_close(pcm);
        }
        halt.lock();
        g->im_gange = false;
    }
    g->beendet = true;
    g->signal.notify_all();
}

class alsa : public tonausgabe {
public:
    alsa(klangquelle quelle, int abtastrate) : g_(std::make_shared<gemeinsam>(abtastrate)) {
        g_->quelle = std::move(quelle);
        faden_ = std::thread(faden, g_, abtastrate);
    }

    ~alsa() override {
        std::unique_lock<std::mutex> halt(g_->sperre);
        g_->ende = true;
        g_->quelle = nullptr;
        g_->signal.notify_all();
        const bool beendet = g_->signal.wait_for(halt, abschied, [this] { return g_->beendet; });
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
    int64_t aussetzer() const override { return g_->stand.aussetzer(); }

    bool belegen(std::chrono::milliseconds hoechstens) override {
        std::unique_lock<std::mutex> halt(g_->sperre);
        g_->ruhe.belegen();
        const zustand z = g_->stand.jetzt();
        // A resting device is opened again, as is one that failed, once the
        // thread is done with it; one still opening is waited for.
        if (z == zustand::ruht || (z == zustand::weg && !g_->im_gange)) {
            g_->stand.neu_verbinden();
            g_->auftrag = true;
            g_->signal.notify_all();
        }
        g_->signal.wait_for(halt, hoechstens,
                            [this] { return g_->stand.jetzt() != zustand::verbindet; });
        const bool bereit = g_->stand.jetzt() == zustand::spielt;
        if (!bereit) {
            g_->ruhe.freigeben();
        }
        return bereit;
    }

    void freigeben() override {
        std::lock_guard<std::mutex> halt(g_->sperre);
        g_->ruhe.freigeben();
    }

private:
    std::shared_ptr<gemeinsam> g_;
    std::thread faden_;
};

}  // namespace

std::unique_ptr<tonausgabe> alsa_ausgabe(klangquelle quelle, int abtastrate) {
    return std::make_unique<alsa>(std::move(quelle), abtastrate);
}

}  // namespace kompas
