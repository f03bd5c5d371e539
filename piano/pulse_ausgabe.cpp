#include <pulse/pulseaudio.h>

#include "piano/echtzeit.h"
#include "piano/tonausgabe.h"

namespace kompas {

namespace {

// The stream asks the server for a short buffer: a note sounds about this
// long after its message, the server's own latency added. PipeWire's pulse
// layer lowers its processing quantum to the size of a request. 15 ms still
// ran dry now and then (a few ms of silence) on a busy 2-core machine;
// 20 ms did not.
constexpr pa_usec_t pufferzeit_us = 20'000;
constexpr pa_usec_t anfragezeit_us = 5'000;

using zustand = tonausgabe::zustand;

// One context and one playback stream on a threaded main loop of their
// own. Everything libpulse calls back happens on that loop's thread, which
// never waits for the server, so stopping it is always quick.
class pulse : public tonausgabe {
public:
    pulse(klangquelle quelle, int abtastrate) : quelle_(std::move(quelle)), rate_(abtastrate) {
        schleife_ = pa_threaded_mainloop_new();
        if (!schleife_) {
            stand_.setzen(zustand::weg);
            return;
        }
        pa_threaded_mainloop_set_name(schleife_, "klangkompass-ton");
        pa_proplist* eigenschaften = pa_proplist_new();
        pa_proplist_sets(eigenschaften, PA_PROP_APPLICATION_NAME, "Klangkompass");
        pa_proplist_sets(eigenschaften, PA_PROP_APPLICATION_ID, "klangkompass");
        pa_proplist_sets(eigenschaften, PA_PROP_APPLICATION_ICON_NAME, "klangkompass");
        kontext_ = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(schleife_),
                                                "Klangkompass", eigenschaften);
        pa_proplist_free(eigenschaften);
        if (!kontext_) {
            stand_.setzen(zustand::weg);
            return;
        }
        pa_context_set_state_callback(kontext_, kontext_geaendert, this);
        // No server is started for the program: it plays on the desktop's.
        if (pa_context_connect(kontext_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
            pa_threaded_mainloop_start(schleife_) < 0) {
            stand_.setzen(zustand::weg);
        }
    }

    ~pulse() override {
        if (!schleife_) {
            return;
        }
        pa_threaded_mainloop_lock(schleife_);
        if (strom_) {
            pa_stream_set_state_callback(strom_, nullptr, nullptr);
            pa_stream_set_write_callback(strom_, nullptr, nullptr);
            pa_stream_set_underflow_callback(strom_, nullptr, nullptr);
            pa_stream_disconnect(strom_);
            pa_stream_unref(strom_);
        }
        if (kontext_) {
            pa_context_set_state_callback(kontext_, nullptr, nullptr);
            pa_context_disconnect(kontext_);
            pa_context_unref(kontext_);
        }
        pa_threaded_mainloop_unlock(schleife_);
        pa_threaded_mainloop_stop(schleife_);
        pa_threaded_mainloop_free(schleife_);
    }

    zustand jetzt() const override { return stand_.jetzt(); }
    int64_t aussetzer() const override { return stand_.aussetzer(); }

    bool warten_bis_bereit(std::chrono::milliseconds hoechstens) override {
        if (jetzt() != zustand::verbindet) {
            return jetzt() == zustand::spielt;
        }
        // The loop's own timer ends the wait, so that a server that never
        // answers cannot hold the caller.
        pa_threaded_mainloop_lock(schleife_);
        bool abgelaufen = false;
        pa_time_event* wecker = pa_context_rttime_new(
            kontext_, pa_rtclock_now() + std::chrono::microseconds(hoechstens).count(),
            [](pa_mainloop_api*, pa_time_event*, const timeval*, void* daten) {
                auto* self = static_cast<pulse*>(daten);
                self->geweckt_ = true;
                pa_threaded_mainloop_signal(self->schleife_, 0);
            },
            this);
        geweckt_ = false;
        while (wecker && !geweckt_ && stand_.jetzt() == zustand::verbindet) {
            pa_threaded_mainloop_wait(schleife_);
        }
        abgelaufen = geweckt_;
        if (wecker) {
            pa_threaded_mainloop_get_api(schleife_)->time_free(wecker);
        }
        pa_threaded_mainloop_unlock(schleife_);
        if (abgelaufen && stand_.jetzt() == zustand::verbindet) {
            stand_.setzen(zustand::weg);
        }
        return stand_.jetzt() == zustand::spielt;
    }

private:
    static void kontext_geaendert(pa_context* kontext, void* daten) {
        auto* self = static_cast<pulse*>(daten);
        switch (pa_context_get_state(kontext)) {
            case PA_CONTEXT_READY:
                self->strom_anlegen();
                break;
            case PA_CONTEXT_FAILED:
            case PA_CONTEXT_TERMINATED:
                self->stand_.setzen(zustand::weg);
                break;
            default:
                break;
        }
        pa_threaded_mainloop_signal(self->schleife_, 0);
    }

    void strom_anlegen() {
        const pa_sample_spec art{PA_SAMPLE_FLOAT32NE, static_cast<uint32_t>(rate_), 2};
        pa_proplist* eigenschaften = pa_proplist_new();
        pa_proplist_sets(eigenschaften, PA_PROP_MEDIA_ROLE, "music");
        strom_ = pa_stream_new_with_proplist(kontext_, "Klavier", &art, nullptr, eigenschaften);
        pa_proplist_free(eigenschaften);
        if (!strom_) {
            stand_.setzen(zustand::weg);
            return;
        }
        pa_stream_set_state_callback(strom_, strom_geaendert, this);
        pa_stream_set_write_callback(strom_, schreiben, this);
        pa_stream_set_underflow_callback(
            strom_,
            [](pa_stream*, void* daten) { static_cast<pulse*>(daten)->stand_.ausgesetzt(); }, this);
        pa_buffer_attr puffer;
        puffer.maxlength = static_cast<uint32_t>(-1);
        puffer.tlength = static_cast<uint32_t>(pa_usec_to_bytes(pufferzeit_us, &art));
        puffer.prebuf = static_cast<uint32_t>(-1);
        puffer.minreq = static_cast<uint32_t>(pa_usec_to_bytes(anfragezeit_us, &art));
        puffer.fragsize = static_cast<uint32_t>(-1);
        if (pa_stream_connect_playback(strom_, nullptr, &puffer, PA_STREAM_ADJUST_LATENCY, nullptr,
                                       nullptr) < 0) {
            stand_.setzen(zustand::weg);
        }
    }

    static void strom_geaendert(pa_stream* strom, void* daten) {
        auto* self = static_cast<pulse*>(daten);
        switch (pa_stream_get_state(strom)) {
            case PA_STREAM_READY:
                self->stand_.setzen(zustand::spielt);
                break;
            case PA_STREAM_FAILED:
            case PA_STREAM_TERMINATED:
                self->stand_.setzen(zustand::weg);
                break;
            default:
                break;
        }
        pa_threaded_mainloop_signal(self->schleife_, 0);
    }

    static void schreiben(pa_stream* strom, size_t bytes, void* daten) {
        auto* self = static_cast<pulse*>(daten);
        if (!self->echtzeit_gefragt_) {
            self->echtzeit_gefragt_ = true;
            echtzeit_anfordern();
        }
        self->stand_.angefragt();
        constexpr size_t frame = 2 * sizeof(float);
        while (bytes >= frame) {
            void* puffer = nullptr;
            size_t laenge = bytes;
            if (pa_stream_begin_write(strom, &puffer, &laenge) < 0 || !puffer) {
                return;
            }
            const size_t frames = std::min(laenge, bytes) / frame;
            if (frames == 0) {
                pa_stream_cancel_write(strom);
                return;
            }
            self->quelle_(static_cast<float*>(puffer), static_cast<int>(frames));
            pa_stream_write(strom, puffer, frames * frame, nullptr, 0, PA_SEEK_RELATIVE);
            bytes -= frames * frame;
        }
    }

    klangquelle quelle_;
    int rate_;
    pa_threaded_mainloop* schleife_ = nullptr;
    pa_context* kontext_ = nullptr;
    pa_stream* strom_ = nullptr;
    ausgabestand stand_;
    bool geweckt_ = false;           // under the loop's lock
    bool echtzeit_gefragt_ = false;  // the loop's thread only
};

}  // namespace

std::unique_ptr<tonausgabe> pulse_ausgabe(klangquelle quelle, int abtastrate) {
    return std::make_unique<pulse>(std::move(quelle), abtastrate);
}

}  // namespace kompas
