#include <alsa/asoundlib.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "piano/echtzeit.h"
#include "piano/tonausgabe.h"

namespace kompas {

namespace {

// ALSA decides its period from the latency asked for; about a quarter of it.
constexpr unsigned latenz_us = 20'000;
constexpr int block_frames = 128;
// A device that takes longer than this to take its block is given up.
constexpr std::chrono::milliseconds abschied{500};

using zustand = tonausgabe::zustand;

// What the output and its thread share. The thread may outlive the output
// when a device hangs; it then never calls the source again.
struct gemeinsam {
    std::mutex sperre;
    std::condition_variable beendet_signal;
    klangquelle quelle;  // empty once the output is gone
    bool beendet = false;
    ausgabestand stand;
};

void spielen(const std::shared_ptr<gemeinsam>& g, int rate) {
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0 ||
        snd_pcm_set_params(pcm, SND_PCM_FORMAT_FLOAT, SND_PCM_ACCESS_RW_INTERLEAVED, 2,
                           static_cast<unsigned>(rate), 1, latenz_us) < 0) {
        g->stand.setzen(zustand::weg);
    } else {
        g->stand.setzen(zustand::spielt);
        echtzeit_anfordern();
        std::vector<float> block(2 * block_frames);
        // A device that takes audio faster than it plays it (a file, say)
        // would keep this real-time thread from ever waiting: it never
        // runs further ahead of the clock than its own latency.
        const auto anfang = std::chrono::steady_clock::now();
        int64_t geschrieben = 0;
        for (;;) {
            {
                std::lock_guard<std::mutex> halt(g->sperre);
                if (!g->quelle) {
                    break;
                }
                g->quelle(block.data(), block_frames);
            }
            g->stand.angefragt();
            const snd_pcm_sframes_t n = snd_pcm_writei(pcm, block.data(), block_frames);
            if (n == -EPIPE) {
                g->stand.ausgesetzt();
            }
            if (n < 0 && snd_pcm_recover(pcm, static_cast<int>(n), 1) < 0) {
                g->stand.setzen(zustand::weg);
                break;
            }
            geschrieben += n > 0 ? n : 0;
            std::this_thread::sleep_until(
                anfang + std::chrono::microseconds(geschrieben * 1'000'000 / rate - latenz_us));
        }
    }
    if (pcm) {
        snd_pcm_close(pcm);
    }
    std::lock_guard<std::mutex> halt(g->sperre);
    g->beendet = true;
    g->beendet_signal.notify_all();
}

class alsa : public tonausgabe {
public:
    alsa(klangquelle quelle, int abtastrate) : g_(std::make_shared<gemeinsam>()) {
        g_->quelle = std::move(quelle);
        // Opening may take long (a plug-in that waits for a server): the
        // thread does it, and the player waits only as long as it allows.
        faden_ = std::thread(spielen, g_, abtastrate);
    }

    ~alsa() override {
        std::unique_lock<std::mutex> halt(g_->sperre);
        g_->quelle = nullptr;
        if (g_->beendet_signal.wait_for(halt, abschied, [this] { return g_->beendet; })) {
            halt.unlock();
            faden_.join();
        } else {
            halt.unlock();
            faden_.detach();
        }
    }

    zustand jetzt() const override { return g_->stand.jetzt(); }
    int64_t aussetzer() const override { return g_->stand.aussetzer(); }

    bool warten_bis_bereit(std::chrono::milliseconds hoechstens) override {
        const auto ende = std::chrono::steady_clock::now() + hoechstens;
        while (jetzt() == zustand::verbindet && std::chrono::steady_clock::now() < ende) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (jetzt() == zustand::verbindet) {
            g_->stand.setzen(zustand::weg);
        }
        return jetzt() == zustand::spielt;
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
