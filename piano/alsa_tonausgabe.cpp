// SPDX-License-Identifier: GPL-3.0-or-later
#include <alsa/asoundlib.h>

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

// What the output's thread is doing: waiting for the next opening, working
// with the device (opening, playing or closing it), told to end, or ended.
enum class faden_stand { wartet, arbeitet, soll_enden, beendet };

// How many frames the device holds that it has not played yet.
int64_t vorrat(snd_pcm_t* pcm) {
    snd_pcm_sframes_t frames = 0;
    return snd_pcm_delay(pcm, &frames) < 0 ? 0 : frames;
}

// The output's state, shared with its thread, which may outlive the output
// (see ~alsa). The thread opens the device when the output is `verbindet`
// and the thread `wartet`, plays until the output rests, goes or fails,
// closes the device and waits again: one thread for the output's whole
// life, however often the device opens.
class alsa_geraet : public ausgabe_mit_sperre {
public:
    alsa_geraet(klangquelle quelle, int abtastrate, std::chrono::milliseconds ruhe)
        : ausgabe_mit_sperre(std::move(quelle), abtastrate, ruhe) {}

    void laufen() {
        std::unique_ptr<echtzeitanfrage> echtzeit;
        std::unique_lock<std::mutex> halt(sperre_);
        for (;;) {
            signal_.wait(halt, [this] {
                return faden_ == faden_stand::soll_enden || stand_.jetzt() == zustand::verbindet;
            });
            if (faden_ == faden_stand::soll_enden) {
                break;
            }
            faden_wechseln(faden_stand::wartet, faden_stand::arbeitet);
            halt.unlock();
            // Opening may take long (a plug-in that waits for a server): the
            // player waits for it only as long as it allows.
            snd_pcm_t* pcm = nullptr;
            const bool offen =
                snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) >= 0 &&
                snd_pcm_set_params(pcm, SND_PCM_FORMAT_FLOAT, SND_PCM_ACCESS_RW_INTERLEAVED, 2,
                                   static_cast<unsigned>(rate_), 1, latenz_us) >= 0;
            if (offen) {
                if (!echtzeit) {
                    echtzeit = std::make_unique<echtzeitanfrage>(faden_id());
                }
                spielen(pcm);
            } else {
                std::lock_guard<std::mutex> sperre(sperre_);
                stand_.verloren();
            }
            if (pcm) {
                snd_pcm_close(pcm);
            }
            halt.lock();
            faden_wechseln(faden_stand::arbeitet, faden_stand::wartet);
        }
        faden_wechseln(faden_stand::soll_enden, faden_stand::beendet);
    }

    // Tells the thread to end; whether it did within `abschied`.
    bool beenden() {
        std::unique_lock<std::mutex> halt(sperre_);
        quelle_ = nullptr;
        faden_wechseln(faden_, faden_stand::soll_enden);
        return signal_.wait_for(halt, abschied, [this] { return faden_ == faden_stand::beendet; });
    }

private:
    // The device is seen playing (see alsa_spielstand). A resting device is
    // opened again, as is one that failed, once the thread is done with it.
    void anlaufen(int64_t) override {
        stand_.wecken();
        if (faden_ == faden_stand::wartet) {
            stand_.neu_oeffnen();
        }
    }

    // The thread's transitions, each waking whoever waits: wartet ->
    // arbeitet -> wartet while the device opens, plays and closes; the
    // output's end -> soll_enden -> beendet.
    void faden_wechseln(faden_stand von, faden_stand nach) {
        if (faden_ == von) {
            faden_ = nach;
            signal_.notify_all();
        }
    }

    // Plays on an open device until the output rests or goes, or the device fails.
    void spielen(snd_pcm_t* pcm) {
        std::vector<float> block(2 * block_frames);
        const int64_t latenz = static_cast<int64_t>(rate_) * latenz_us / 1'000'000;
        alsa_takt takt(rate_, latenz);
        alsa_spielstand spielstand;
        for (;;) {
            {
                std::lock_guard<std::mutex> halt(sperre_);
                if (faden_ == faden_stand::soll_enden || stand_.jetzt() == zustand::weg) {
                    return;
                }
                // The block sounds after what the device still holds; every
                // note the device's latency after its message.
                const int64_t beginn = steady_ns() + (vorrat(pcm) - latenz) * 1'000'000'000 / rate_;
                quelle_(block.data(), block_frames, beginn);
                if (ruhe_.nach_block(block.data(), block_frames)) {
                    stand_.ruhen();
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
                [pcm](int fehler) { return snd_pcm_recover(pcm, fehler, 1); });
            const int64_t noch = vorrat(pcm);
            {
                std::lock_guard<std::mutex> halt(sperre_);
                if (!geschrieben) {
                    stand_.verloren();
                    return;
                }
                if (spielstand.geschrieben(block_frames, noch)) {
                    stand_.angefragt(steady_ns());  // the device plays: the sound moves
                }
            }
            const int64_t pause = takt.pause_us(block_frames, noch, steady_ns() / 1000);
            if (pause > 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(pause));
            }
        }
    }

    faden_stand faden_ = faden_stand::wartet;
};

class alsa : public tonausgabe {
public:
    alsa(klangquelle quelle, int abtastrate, std::chrono::milliseconds ruhe)
        : g_(std::make_shared<alsa_geraet>(std::move(quelle), abtastrate, ruhe)),
          faden_([g = g_] { g->laufen(); }) {}

    ~alsa() override {
        if (g_->beenden()) {
            faden_.join();
        } else {
            // Only a device that hangs in its opening or its write (a
            // plug-in waiting for a frozen server) keeps the thread: it
            // never calls the source again. The synthesizer keeps its ALSA
            // output until the program ends, so this happens only then.
            faden_.detach();
        }
    }

    zustand jetzt() const override { return g_->jetzt(); }
    bool belegen(std::chrono::milliseconds hoechstens) override { return g_->belegen(hoechstens); }
    void freigeben() override { g_->freigeben(); }

private:
    std::shared_ptr<alsa_geraet> g_;
    std::thread faden_;
};

}  // namespace

std::unique_ptr<tonausgabe> alsa_ausgabe(klangquelle quelle, int abtastrate,
                                         std::chrono::milliseconds ruhe) {
    return std::make_unique<alsa>(std::move(quelle), abtastrate, ruhe);
}

}  // namespace kompas
