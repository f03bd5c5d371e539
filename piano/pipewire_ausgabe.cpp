// SPDX-License-Identifier: GPL-3.0-or-later
#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>

#include <algorithm>
#include <atomic>

#include "midi/warten.h"
#include "os/linux/echtzeit.h"
#include "piano/tonausgabe.h"

namespace kompas {

namespace {

// The graph's cycle the piano asks for: 256 frames at 48 kHz (5.3 ms), the
// shortest a 2-core machine's graph kept without losing cycles of its mix.
// The stream renders in that cycle, on the graph's real-time thread: a note
// sounds one cycle and the graph's delay to the device after its message.
constexpr const char* zyklus = "256/48000";
// A stream that has never played gets this long at a press: PipeWire that
// runs but has no sound device (its pulse layer missing, another server
// taking the sound) leaves it unlinked, and the piano then tries the pulse
// server in the rest of its time.
constexpr std::chrono::milliseconds erster_anlauf{500};
// While nothing waits for proof, the graph's thread tells the loop that it
// plays this often: often enough for the silence limit, rarely enough to
// cost nothing.
constexpr int64_t meldeabstand_ns = 100'000'000;
// Added to the longest way a message waited, for the constant delay.
constexpr int64_t spielraum_ns = 2'000'000;

struct meldung {
    int64_t wann_ns;
    pid_t faden;
    bool ruhen;
};

// A stream of PipeWire's own API on a thread loop of its own, whose lock is
// the output's; the graph calls it to render on the graph's real-time
// thread, which reports to the loop by invoking it.
class pipewire : public grundausgabe {
public:
    pipewire(klangquelle quelle, int abtastrate, std::chrono::milliseconds ruhe)
        : grundausgabe(std::move(quelle), abtastrate, ruhe) {
        pw_init(nullptr, nullptr);
        // PipeWire's own messages (a system without its client
        // configuration, say) would go to standard error; the piano then
        // takes the pulse protocol's way, or reports in its own way.
        pw_log_set_level(SPA_LOG_LEVEL_NONE);
        schleife_ = pw_thread_loop_new("klangkompass-ton", nullptr);
        kontext_ =
            schleife_ ? pw_context_new(pw_thread_loop_get_loop(schleife_), nullptr, 0) : nullptr;
        if (!kontext_) {
            stand_.verloren();
            return;
        }
        pw_thread_loop_lock(schleife_);
        // Without a PipeWire socket this fails at once.
        kern_ = pw_context_connect(kontext_, nullptr, 0);
        if (!kern_ || !strom_anlegen() || pw_thread_loop_start(schleife_) < 0) {
            stand_.verloren();
        }
        pw_thread_loop_unlock(schleife_);
    }

    ~pipewire() override {
        if (!schleife_) {
            return;
        }
        pw_thread_loop_lock(schleife_);
        if (strom_) {
            spa_hook_remove(&strom_hoerer_);
            pw_stream_destroy(strom_);
        }
        if (kern_) {
            spa_hook_remove(&kern_hoerer_);
            pw_core_disconnect(kern_);
        }
        pw_thread_loop_unlock(schleife_);
        pw_thread_loop_stop(schleife_);
        echtzeit_.reset();
        if (kontext_) {
            pw_context_destroy(kontext_);
        }
        pw_thread_loop_destroy(schleife_);
    }

    bool hat_gespielt() const override { return gespielt_; }

    bool belegen(std::chrono::milliseconds hoechstens) override {
        return grundausgabe::belegen(gespielt_ ? hoechstens : std::min(hoechstens, erster_anlauf));
    }

private:
    // Only an output whose loop runs leaves pipewire_ausgabe().
    void sperren() override { pw_thread_loop_lock(schleife_); }
    void entsperren() override { pw_thread_loop_unlock(schleife_); }
    void signal_geben() override {
        if (schleife_) {
            pw_thread_loop_signal(schleife_, false);
        }
    }

    void warten(std::chrono::milliseconds hoechstens,
                const std::function<bool()>& fertig) override {
        timespec ende{};
        pw_thread_loop_get_time(schleife_, &ende, std::chrono::nanoseconds(hoechstens).count());
        while (!fertig() && pw_thread_loop_timed_wait_full(schleife_, &ende) == 0) {
        }
    }

    // The proof is the graph's call for audio since the press.
    void anlaufen(int64_t) override {
        if (stand_.jetzt() == zustand::ruht) {
            stand_.wecken();
            pw_stream_set_active(strom_, true);
        }
        // The delay of this phrase: the longest a message waited to go out
        // in the last phrase, for every note of this one alike.
        if (vorlauf_ns_ > 0) {
            verzoegerung_ns_ = vorlauf_ns_.exchange(0) + spielraum_ns;
        }
        beweis_gesucht_ = true;
    }
    void angelaufen() override { beweis_gesucht_ = false; }

    bool strom_anlegen() {
        static const pw_core_events kern_ereignisse = [] {
            pw_core_events e{};
            e.version = PW_VERSION_CORE_EVENTS;
            e.error = [](void* daten, uint32_t id, int, int, const char*) {
                if (id == PW_ID_CORE) {
                    static_cast<pipewire*>(daten)->stand_.verloren();
                }
            };
            return e;
        }();
        pw_core_add_listener(kern_, &kern_hoerer_, &kern_ereignisse, this);

        static const pw_stream_events strom_ereignisse = [] {
            pw_stream_events e{};
            e.version = PW_VERSION_STREAM_EVENTS;
            e.state_changed = [](void* daten, pw_stream_state, pw_stream_state neu, const char*) {
                if (neu == PW_STREAM_STATE_ERROR || neu == PW_STREAM_STATE_UNCONNECTED) {
                    static_cast<pipewire*>(daten)->stand_.verloren();
                }
            };
            e.process = [](void* daten) { static_cast<pipewire*>(daten)->verarbeiten(); };
            return e;
        }();
        strom_ = pw_stream_new(
            kern_, "Klavier",
            pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback",
                              PW_KEY_MEDIA_ROLE, "Music", PW_KEY_NODE_LATENCY, zyklus,
                              PW_KEY_APP_NAME, "Klangkompass", PW_KEY_APP_ID,
                              "de.klangkompass.Klangkompass", PW_KEY_APP_ICON_NAME, "klangkompass",
                              nullptr));
        if (!strom_) {
            return false;
        }
        pw_stream_add_listener(strom_, &strom_hoerer_, &strom_ereignisse, this);
        uint8_t puffer[512];
        spa_pod_builder bauer = SPA_POD_BUILDER_INIT(puffer, sizeof(puffer));
        spa_audio_info_raw art{};
        art.format = SPA_AUDIO_FORMAT_F32;
        art.channels = 2;
        art.rate = static_cast<uint32_t>(rate_);
        art.position[0] = SPA_AUDIO_CHANNEL_FL;
        art.position[1] = SPA_AUDIO_CHANNEL_FR;
        const spa_pod* format[] = {spa_format_audio_raw_build(&bauer, SPA_PARAM_EnumFormat, &art)};
        return pw_stream_connect(strom_, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                                 static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT |
                                                              PW_STREAM_FLAG_MAP_BUFFERS |
                                                              PW_STREAM_FLAG_RT_PROCESS),
                                 format, 1) >= 0;
    }

    // On the graph's real-time thread, once a cycle: renders the cycle's
    // audio, placed so that it sounds the constant delay after its messages.
    void verarbeiten() {
        pw_buffer* b = pw_stream_dequeue_buffer(strom_);
        if (!b) {
            return;
        }
        spa_data& d = b->buffer->datas[0];
        auto* proben = static_cast<float*>(d.data);
        constexpr uint32_t frame = 2 * sizeof(float);
        uint32_t frames = proben ? d.maxsize / frame : 0;
        if (b->requested) {
            frames = std::min(frames, static_cast<uint32_t>(b->requested));
        }
        const int64_t jetzt = steady_ns();
        // When the cycle's first frame leaves the device, on the graph's own
        // clock: the cycle's start, the graph's delay to the device and what
        // the resampler holds. Exact cycle by cycle, after a cycle the
        // stream missed too, so no line smooths it; until the graph tells
        // its time, the thread's.
        int64_t klingt = jetzt;
        pw_time zeit{};
        if (pw_stream_get_time_n(strom_, &zeit, sizeof zeit) == 0 && zeit.rate.denom > 0 &&
            zeit.now > 0) {
            klingt = zeit.now + zeit.delay * 1'000'000'000 * zeit.rate.num / zeit.rate.denom +
                     static_cast<int64_t>(zeit.buffered) * 1'000'000'000 / rate_;
        }
        // A message sent just after this cycle began goes out in the next.
        const int64_t vorlauf = klingt - jetzt + int64_t{frames} * 1'000'000'000 / rate_;
        int64_t bisher = vorlauf_ns_;
        while (vorlauf > bisher && !vorlauf_ns_.compare_exchange_weak(bisher, vorlauf)) {
        }
        if (verzoegerung_ns_ == 0) {
            verzoegerung_ns_ = vorlauf + spielraum_ns;
        }
        bool ruhen = false;
        if (frames > 0) {
            quelle_(proben, static_cast<int>(frames), klingt - verzoegerung_ns_);
            ruhen = ruhe_.nach_block(proben, static_cast<int>(frames));
        }
        d.chunk->offset = 0;
        d.chunk->stride = static_cast<int32_t>(frame);
        d.chunk->size = frames * frame;
        pw_stream_queue_buffer(strom_, b);
        if (ruhen || beweis_gesucht_ || jetzt - gemeldet_ns_ >= meldeabstand_ns) {
            gemeldet_ns_ = jetzt;
            const meldung m{jetzt, faden_ ? 0 : faden_id(), ruhen};
            faden_ = true;
            pw_loop_invoke(pw_thread_loop_get_loop(schleife_), gemeldet, 0, &m, sizeof m, false,
                           this);
        }
    }

    // On the loop's thread, under its lock: the graph took audio.
    static int gemeldet(spa_loop*, bool, uint32_t, const void* daten, size_t, void* selbst) {
        auto* self = static_cast<pipewire*>(selbst);
        const auto* m = static_cast<const meldung*>(daten);
        if (m->faden != 0 && !self->echtzeit_) {
            self->echtzeit_ = std::make_unique<echtzeitanfrage>(m->faden);
        }
        self->gespielt_ = true;
        self->stand_.angefragt(m->wann_ns);
        if (m->ruhen && !self->ruhe_.offen() && self->stand_.jetzt() == zustand::spielt) {
            // Inactive, so that the graph can let the device sleep.
            self->stand_.ruhen();
            pw_stream_set_active(self->strom_, false);
        }
        return 0;
    }

    pw_thread_loop* schleife_ = nullptr;
    pw_context* kontext_ = nullptr;
    pw_core* kern_ = nullptr;
    pw_stream* strom_ = nullptr;
    spa_hook kern_hoerer_{};
    spa_hook strom_hoerer_{};
    std::unique_ptr<echtzeitanfrage> echtzeit_;  // for the graph's thread
    std::atomic<bool> gespielt_{false};          // the graph called at least once
    std::atomic<bool> beweis_gesucht_{false};
    std::atomic<int64_t> vorlauf_ns_{0};       // the longest a message waited to go out
    std::atomic<int64_t> verzoegerung_ns_{0};  // the constant delay of this phrase
    int64_t gemeldet_ns_ = 0;                  // graph's thread
    bool faden_ = false;                       // its id told; graph's thread
};

}  // namespace

std::unique_ptr<tonausgabe> pipewire_ausgabe(klangquelle quelle, int abtastrate,
                                             std::chrono::milliseconds ruhe) {
    auto ausgabe = std::make_unique<pipewire>(std::move(quelle), abtastrate, ruhe);
    if (ausgabe->jetzt() == tonausgabe::zustand::weg) {
        return nullptr;
    }
    return ausgabe;
}

}  // namespace kompas
