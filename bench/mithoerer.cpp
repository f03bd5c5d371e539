// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/mithoerer.h"

#include <pipewire/pipewire.h>
#include <pulse/pulseaudio.h>
#include <spa/param/audio/format-utils.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>

#include "bench/berichtsmedian.h"

double median(std::vector<double> werte) {
    std::sort(werte.begin(), werte.end());
    return werte.empty() ? 0 : werte[werte.size() / 2];
}

struct mithoerer::backend {
    virtual ~backend() = default;
    virtual bool gestartet() const = 0;
    virtual std::string art() const = 0;
};

namespace {

using namespace std::chrono;

uhr::duration dauer(double sekunden) {
    return duration_cast<uhr::duration>(duration<double>(sekunden));
}

// PulseAudio: a record stream of the monitor in fragments of 20 ms (not
// asking the server to adjust any latency to it, so the sink keeps the
// latency its players ask for). The sink's timeline runs on with the
// system's clock: its n-th sample leaves it n samples after its first. The
// server's timing reports place the first (see bericht_lesen()); their
// median places every fragment. (libpulse's own pa_stream_get_time strayed
// by seconds here while the null sink rendered far ahead.)
class pulse_ohr : public mithoerer::backend {
public:
    static constexpr int rate = 44100;

    pulse_ohr(mithoerer& ohr, const std::string& adresse) : ohr_(ohr) {
        ohr_.rate_setzen(rate);
        schleife_ = pa_threaded_mainloop_new();
        kontext_ = pa_context_new(pa_threaded_mainloop_get_api(schleife_), "bench");
        pa_context_set_state_callback(kontext_, signalisieren, this);
        pa_threaded_mainloop_lock(schleife_);
        if (pa_context_connect(kontext_, adresse.c_str(), PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
            pa_threaded_mainloop_start(schleife_) < 0) {
            pa_threaded_mainloop_unlock(schleife_);
            return;
        }
        while (pa_context_get_state(kontext_) != PA_CONTEXT_READY) {
            if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(kontext_))) {
                pa_threaded_mainloop_unlock(schleife_);
                return;
            }
            pa_threaded_mainloop_wait(schleife_);
        }
        const pa_sample_spec art{PA_SAMPLE_S16LE, rate, 1};
        strom_ = pa_stream_new(kontext_, "messen", &art, nullptr);
        pa_buffer_attr puffer;
        puffer.maxlength = puffer.tlength = puffer.prebuf = puffer.minreq =
            static_cast<uint32_t>(-1);
        puffer.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(20'000, &art));
        pa_stream_set_state_callback(strom_, signalisieren, this);
        pa_stream_set_read_callback(strom_, gelesen, this);
        gestartet_ = pa_stream_connect_record(
                         strom_, "hoerer.monitor", &puffer,
                         static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING |
                                                        PA_STREAM_AUTO_TIMING_UPDATE)) == 0;
        pa_threaded_mainloop_unlock(schleife_);
    }

    ~pulse_ohr() override {
        pa_threaded_mainloop_lock(schleife_);
        if (nachfrage_) {
            pa_threaded_mainloop_get_api(schleife_)->time_free(nachfrage_);
        }
        if (strom_) {
            pa_stream_set_read_callback(strom_, nullptr, nullptr);
            pa_stream_set_state_callback(strom_, nullptr, nullptr);
            pa_stream_disconnect(strom_);
            pa_stream_unref(strom_);
        }
        pa_context_set_state_callback(kontext_, nullptr, nullptr);
        pa_context_disconnect(kontext_);
        pa_context_unref(kontext_);
        pa_threaded_mainloop_unlock(schleife_);
        pa_threaded_mainloop_stop(schleife_);
        pa_threaded_mainloop_free(schleife_);
    }

    bool gestartet() const override { return gestartet_; }
    std::string art() const override {
        char text[200];
        std::snprintf(text, sizeof text,
                      "PulseAudio record stream of the monitor, fragments of 20 ms, placed on the "
                      "sink's timeline (%d reports; two in a row moved it by %.3f ms at most)",
                      berichte_, groesster_sprung_);
        return text;
    }

private:
    static void signalisieren(pa_context*, void* selbst) {
        pa_threaded_mainloop_signal(static_cast<pulse_ohr*>(selbst)->schleife_, 0);
    }
    static void signalisieren(pa_stream*, void* selbst) {
        pa_threaded_mainloop_signal(static_cast<pulse_ohr*>(selbst)->schleife_, 0);
    }

    static double sekunden(clockid_t uhr) {
        timespec t{};
        clock_gettime(uhr, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
    }

    // A timing report: when the stream's first sample left the sink, on
    // the steady clock. At the report's moment (on the wall clock) the sink
    // had rendered ahead by its latency, and the monitor had passed on all
    // it rendered up to the stream's write index. The fragments are placed
    // by the reports taken after they were passed on (see berichtsmedian).
    static void bericht(pa_stream* s, int erfolg, void* selbst) {
        auto& o = *static_cast<pulse_ohr*>(selbst);
        o.gefragt_ = false;
        const pa_timing_info* info = erfolg ? pa_stream_get_timing_info(s) : nullptr;
        if (!info || info->write_index <= 0) {
            return;
        }
        const double wand = sekunden(CLOCK_REALTIME);
        const auto jetzt = uhr::now();
        const double vor_jetzt = wand - (static_cast<double>(info->timestamp.tv_sec) +
                                         static_cast<double>(info->timestamp.tv_usec) / 1e6);
        const double erste = -vor_jetzt + static_cast<double>(info->sink_usec) / 1e6 -
                             static_cast<double>(info->source_usec) / 1e6 -
                             static_cast<double>(info->write_index) / 2 / rate;
        const uhr::time_point bericht_anfang = jetzt + dauer(erste);
        if (o.erste_da_) {
            o.groesster_sprung_ =
                std::max(o.groesster_sprung_,
                         std::abs(duration<double, std::milli>(bericht_anfang - o.erste_).count()));
        }
        o.erste_ = bericht_anfang;
        o.erste_da_ = true;
        ++o.berichte_;
        const uint64_t geschrieben = static_cast<uint64_t>(info->write_index) / 2;
        while (!o.wartend_.empty() &&
               o.wartend_.front().second + o.wartend_.front().first.size() <= geschrieben) {
            o.platz_.weitergegeben(std::move(o.wartend_.front()));
            o.wartend_.pop_front();
        }
        o.platz_.bericht(bericht_anfang,
                         [&o](std::pair<std::vector<float>, uint64_t> f, uhr::time_point anfang) {
                             o.ohr_.aufnehmen({anfang + dauer(static_cast<double>(f.second) / rate),
                                               std::move(f.first)},
                                              f.second);
                         });
        // A sink that idles passes its sound on seconds apart: the fragments
        // passed on still get their reports, as often as fragments come
        // while it plays.
        if (o.platz_.wartet()) {
            const pa_usec_t dann = pa_rtclock_now() + 20'000;
            if (o.nachfrage_) {
                pa_context_rttime_restart(o.kontext_, o.nachfrage_, dann);
            } else {
                o.nachfrage_ = pa_context_rttime_new(
                    o.kontext_, dann,
                    [](pa_mainloop_api*, pa_time_event*, const timeval*, void* selbst) {
                        static_cast<pulse_ohr*>(selbst)->fragen();
                    },
                    &o);
            }
        }
    }

    void fragen() {
        if (gefragt_) {
            return;
        }
        if (pa_operation* frage = pa_stream_update_timing_info(strom_, bericht, this)) {
            gefragt_ = true;
            pa_operation_unref(frage);
        }
    }

    static void gelesen(pa_stream* s, size_t, void* selbst) {
        auto& o = *static_cast<pulse_ohr*>(selbst);
        const void* daten = nullptr;
        size_t laenge = 0;
        while (pa_stream_readable_size(s) > 0 && pa_stream_peek(s, &daten, &laenge) == 0 &&
               laenge > 0) {
            const uint64_t anzahl = laenge / 2;
            if (daten) {
                const auto* proben = static_cast<const int16_t*>(daten);
                std::vector<float> block(anzahl);
                for (uint64_t i = 0; i < anzahl; ++i) {
                    block[i] = proben[i] / 32768.0f;
                }
                o.wartend_.emplace_back(std::move(block), o.position_);
            }
            o.position_ += anzahl;  // a hole counts as well
            pa_stream_drop(s);
        }
        o.fragen();
    }

    mithoerer& ohr_;
    pa_threaded_mainloop* schleife_ = nullptr;
    pa_context* kontext_ = nullptr;
    pa_stream* strom_ = nullptr;
    uint64_t position_ = 0;  // samples of the stream read so far
    std::deque<std::pair<std::vector<float>, uint64_t>> wartend_;  // samples, position
    bool gefragt_ = false;
    pa_time_event* nachfrage_ = nullptr;  // asks for a report while fragments wait
    berichtsmedian<std::pair<std::vector<float>, uint64_t>> platz_;  // passed on, not yet placed
    uhr::time_point erste_{};
    bool erste_da_ = false;
    double groesster_sprung_ = 0;  // ms, between two reports
    int berichte_ = 0;
    bool gestartet_ = false;
};

// PipeWire: a capture stream of the sink's output, asking for the cycle
// the program asks for. Each cycle's buffer holds what the sink took in
// that cycle; it is stamped with the cycle's time (pw_time.now, the
// monotonic time of the graph's clock) less the delay the server reports
// from the sink to the stream.
class pipewire_ohr : public mithoerer::backend {
public:
    // Reaches the server named by this process's environment
    // (tonserver::umgebung_setzen()).
    explicit pipewire_ohr(mithoerer& ohr) : ohr_(ohr) {
        pw_init(nullptr, nullptr);
        schleife_ = pw_thread_loop_new("bench-ohr", nullptr);
        pw_stream_events ereignisse{};
        ereignisse.version = PW_VERSION_STREAM_EVENTS;
        ereignisse.process = verarbeiten;
        ereignisse.param_changed = parameter;
        ereignisse_ = ereignisse;
        pw_thread_loop_lock(schleife_);
        strom_ = pw_stream_new_simple(
            pw_thread_loop_get_loop(schleife_), "bench-ohr",
            pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Capture",
                              PW_KEY_MEDIA_ROLE, "Music", PW_KEY_NODE_LATENCY, "256/48000",
                              PW_KEY_TARGET_OBJECT, "hoerer", PW_KEY_STREAM_CAPTURE_SINK, "true",
                              nullptr),
            &ereignisse_, this);
        uint8_t puffer[1024];
        spa_pod_builder bauer = SPA_POD_BUILDER_INIT(puffer, sizeof(puffer));
        spa_audio_info_raw art{};
        art.format = SPA_AUDIO_FORMAT_F32;
        art.channels = 1;  // the rate is the graph's: nothing resamples
        const spa_pod* parameter[] = {
            spa_format_audio_raw_build(&bauer, SPA_PARAM_EnumFormat, &art)};
        gestartet_ =
            strom_ && pw_stream_connect(strom_, PW_DIRECTION_INPUT, PW_ID_ANY,
                                        static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT |
                                                                     PW_STREAM_FLAG_MAP_BUFFERS |
                                                                     PW_STREAM_FLAG_RT_PROCESS),
                                        parameter, 1) == 0;
        pw_thread_loop_unlock(schleife_);
        pw_thread_loop_start(schleife_);
    }

    ~pipewire_ohr() override {
        pw_thread_loop_stop(schleife_);
        if (strom_) {
            pw_stream_destroy(strom_);
        }
        pw_thread_loop_destroy(schleife_);
        pw_deinit();
    }

    bool gestartet() const override { return gestartet_; }
    std::string art() const override {
        char text[200];
        std::snprintf(text, sizeof text,
                      "PipeWire capture stream of the sink, node latency 256/48000, each cycle "
                      "stamped with the graph's time (delay reported: %lld samples)",
                      static_cast<long long>(verzoegerung_.load()));
        return text;
    }

private:
    static void parameter(void* selbst, uint32_t id, const spa_pod* param) {
        auto& o = *static_cast<pipewire_ohr*>(selbst);
        spa_audio_info_raw art{};
        if (param && id == SPA_PARAM_Format && spa_format_audio_raw_parse(param, &art) >= 0) {
            o.kanaele_ = std::max<uint32_t>(1, art.channels);
            o.ohr_.rate_setzen(static_cast<int>(art.rate));
        }
    }

    static void verarbeiten(void* selbst) {
        auto& o = *static_cast<pipewire_ohr*>(selbst);
        pw_buffer* b = pw_stream_dequeue_buffer(o.strom_);
        if (!b) {
            return;
        }
        pw_time zeit{};
        pw_stream_get_time_n(o.strom_, &zeit, sizeof zeit);
        const spa_data& d = b->buffer->datas[0];
        if (d.data && d.chunk && zeit.rate.denom > 0 && zeit.now > 0) {
            const double tick = static_cast<double>(zeit.rate.num) / zeit.rate.denom;
            o.verzoegerung_ = zeit.delay;
            const auto anfang =
                uhr::time_point(nanoseconds(zeit.now)) -
                dauer(static_cast<double>(zeit.delay + static_cast<int64_t>(zeit.buffered)) * tick);
            const auto* proben = reinterpret_cast<const float*>(
                static_cast<const uint8_t*>(d.data) + d.chunk->offset);
            const uint32_t anzahl = d.chunk->size / sizeof(float) / o.kanaele_;
            mithoerer::block block{anfang, {}};
            block.proben.reserve(anzahl);
            for (uint32_t i = 0; i < anzahl; ++i) {
                block.proben.push_back(proben[i * o.kanaele_]);
            }
            o.ohr_.aufnehmen(std::move(block), zeit.ticks);
        }
        pw_stream_queue_buffer(o.strom_, b);
    }

    mithoerer& ohr_;
    pw_thread_loop* schleife_ = nullptr;
    pw_stream* strom_ = nullptr;
    pw_stream_events ereignisse_{};
    uint32_t kanaele_ = 1;
    std::atomic<int64_t> verzoegerung_{0};
    bool gestartet_ = false;
};

}  // namespace

mithoerer::mithoerer(const tonserver& server) {
    if (server.welche() == tonserver::art::pipewire) {
        backend_ = std::make_unique<pipewire_ohr>(*this);
    } else {
        backend_ = std::make_unique<pulse_ohr>(*this, server.adresse());
    }
}

mithoerer::~mithoerer() {
    backend_.reset();
}

bool mithoerer::laeuft() const {
    const int rate = rate_;
    return backend_->gestartet() && rate > 0 && proben_gesamt_ > static_cast<uint64_t>(rate);
}

void mithoerer::aufnehmen(block b, uint64_t position) {
    const int rate = rate_;
    if (rate <= 0 || b.proben.empty()) {
        return;
    }
    // Where the stream's first sample left the sink, by this block's stamp:
    // the same for every block while the stamping holds one straight
    // timeline.
    const auto gerade = b.anfang - dauer(static_cast<double>(position) / rate);
    std::lock_guard<std::mutex> sperre(mutex_);
    if (bezug_da_) {
        const double sprung = std::abs(duration<double, std::milli>(gerade - bezug_).count());
        if (sprung > 0.5) {
            spruenge_.push_back(sprung);
        }
        groesster_sprung_ = std::max(groesster_sprung_, sprung);
    }
    bezug_ = gerade;
    bezug_da_ = true;
    // A sink that rewound renders part of its timeline again, and its
    // monitor passes it on again: what left the sink is the later take, so
    // what came before for the same moments goes.
    while (!bloecke_liste_.empty()) {
        block& letzter = bloecke_liste_.back();
        size_t bleiben = letzter.proben.size();
        while (bleiben > 0 &&
               letzter.anfang + dauer(static_cast<double>(bleiben - 1) / rate) >= b.anfang) {
            --bleiben;
        }
        if (bleiben > 0) {
            letzter.proben.resize(bleiben);
            break;
        }
        bloecke_liste_.pop_back();
    }
    proben_gesamt_ += b.proben.size();
    ++bloecke_;
    bloecke_liste_.push_back(std::move(b));
}

bool mithoerer::erster_klang(uhr::time_point ab, double schwelle, uhr::time_point& wann) const {
    const ausschnitt a = this->ab(ab);
    for (size_t i = 0; i < a.klang.proben.size(); ++i) {
        if (std::abs(a.klang.proben[i]) > schwelle) {
            wann = a.zeiten[i];
            return true;
        }
    }
    return false;
}

mithoerer::ausschnitt mithoerer::ab(uhr::time_point ab) const {
    ausschnitt a;
    a.klang.rate = std::max(1, rate_.load());
    std::lock_guard<std::mutex> sperre(mutex_);
    for (const block& b : bloecke_liste_) {
        for (size_t i = 0; i < b.proben.size(); ++i) {
            const auto zeit = b.anfang + dauer(static_cast<double>(i) / a.klang.rate);
            if (zeit >= ab) {
                a.klang.proben.push_back(b.proben[i]);
                a.zeiten.push_back(zeit);
            }
        }
    }
    return a;
}

void mithoerer::vergessen() {
    std::lock_guard<std::mutex> sperre(mutex_);
    bloecke_liste_.clear();
}

std::string mithoerer::beschreibung() const {
    std::lock_guard<std::mutex> sperre(mutex_);
    char text[400];
    std::snprintf(text, sizeof text,
                  "%s; %d Hz; of its %llu blocks %zu moved off the timeline of the one before by "
                  "more than 0.5 ms (by %.3f ms in the median of those, %.3f ms at most)",
                  backend_->art().c_str(), rate_.load(),
                  static_cast<unsigned long long>(bloecke_.load()), spruenge_.size(),
                  median(spruenge_), groesster_sprung_);
    return text;
}
