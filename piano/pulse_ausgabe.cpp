#include <pulse/pulseaudio.h>

#include <cstring>
#include <memory>

#include "piano/echtzeit.h"
#include "piano/tonausgabe.h"

namespace kompas {

namespace {

// The stream asks the server for a short buffer: a note sounds about this
// long after its message, the server's own latency added, and its thread
// asks for more in small steps. 15 ms ran without a gap on PulseAudio under
// two busy loops on a 2-core machine (12 ms did too; 15 ms keeps a margin
// for desktops that grant no real-time scheduling). PipeWire's pulse layer
// buffers in steps of its own quantum whatever the stream asks (press to
// sound: 22.7 ms with 15 ms, 23.4 ms with 20 ms, 26.9 ms with 30 ms), and
// there 15 ms ran dry now and then under the same load: it gets 20 ms.
constexpr pa_usec_t pufferzeit_us = 15'000;
constexpr pa_usec_t pufferzeit_pipewire_us = 20'000;
constexpr pa_usec_t anfragezeit_us = 2'500;

using zustand = tonausgabe::zustand;

// One context and one playback stream on a threaded main loop of their
// own. Everything libpulse calls back happens on that loop's thread, which
// never waits for the server, so stopping it is always quick.
class pulse : public tonausgabe {
public:
    pulse(klangquelle quelle, int abtastrate)
        : quelle_(std::move(quelle)), rate_(abtastrate), ruhe_(abtastrate) {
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
        // Audio through the socket, not shared memory: libpulse 16 loops
        // forever (pa_pstream_unlink) when the connection dies while the
        // server is moving it onto its shared ring buffer, which it does only
        // with shared memory. A few hundred kilobytes a second cost nothing.
        pa_proplist_sets(eigenschaften, PA_PROP_CONTEXT_FORCE_DISABLE_SHM, "yes");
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

    bool belegen(std::chrono::milliseconds hoechstens) override {
        if (!schleife_) {
            return false;
        }
        pa_threaded_mainloop_lock(schleife_);
        const pa_usec_t ende = pa_rtclock_now() + std::chrono::microseconds(hoechstens).count();
        // From here on the output does not go to rest: not even on the
        // block it plays while it wakes.
        ruhe_.belegen();
        if (!warten(ende, [this] { return stand_.jetzt() != zustand::verbindet; })) {
            stand_.setzen(zustand::weg);
        } else if (stand_.jetzt() == zustand::ruht) {
            // Uncorked; the server's answer shows that it still runs.
            if (rundreise(ende, pa_stream_cork(strom_, 0, erledigt, this))) {
                stand_.setzen(zustand::spielt);
            } else {
                stand_.setzen(zustand::weg);
            }
        } else if (stand_.jetzt() == zustand::spielt &&
                   !rundreise(ende, pa_stream_update_timing_info(strom_, erledigt, this))) {
            // A server that froze a moment ago still looks alive by its last
            // request; only an answer shows that it runs.
            stand_.setzen(zustand::weg);
        }
        const bool bereit = stand_.jetzt() == zustand::spielt;
        if (!bereit) {
            ruhe_.freigeben();
        }
        pa_threaded_mainloop_unlock(schleife_);
        return bereit;
    }

    void freigeben() override {
        if (schleife_) {
            pa_threaded_mainloop_lock(schleife_);
            ruhe_.freigeben();
            pa_threaded_mainloop_unlock(schleife_);
        }
    }

private:
    static void kontext_geaendert(pa_context* kontext, void* daten) {
        auto* self = static_cast<pulse*>(daten);
        switch (pa_context_get_state(kontext)) {
            case PA_CONTEXT_READY:
                // The loop's thread feeds the stream: it asks for real-time
                // scheduling, on a thread of its own, while the stream is set up.
                self->echtzeit_ = std::make_unique<echtzeitanfrage>(faden_id());
                // The stream's buffer depends on which server it is.
                if (pa_operation* vorgang = pa_context_get_server_info(
                        kontext,
                        [](pa_context*, const pa_server_info* info, void* daten) {
                            static_cast<pulse*>(daten)->strom_anlegen(
                                info && info->server_name &&
                                std::strstr(info->server_name, "PipeWire"));
                        },
                        self)) {
                    pa_operation_unref(vorgang);
                } else {
                    self->stand_.setzen(zustand::weg);
                }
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

    void strom_anlegen(bool pipewire) {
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
        puffer.tlength = static_cast<uint32_t>(
            pa_usec_to_bytes(pipewire ? pufferzeit_pipewire_us : pufferzeit_us, &art));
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
        self->stand_.angefragt();
        constexpr size_t frame = 2 * sizeof(float);
        bool still = false;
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
            auto* proben = static_cast<float*>(puffer);
            self->quelle_(proben, static_cast<int>(frames));
            still = self->ruhe_.nach_block(proben, static_cast<int>(frames));
            pa_stream_write(strom, puffer, frames * frame, nullptr, 0, PA_SEEK_RELATIVE);
            bytes -= frames * frame;
        }
        if (still && self->stand_.jetzt() == zustand::spielt) {
            self->ruhen();
        }
    }

    // Waits under the loop's lock until `fertig` holds or the loop's clock
    // reaches `ende`. The loop's own timer ends the wait, so that a server
    // that never answers cannot hold the caller.
    template <class bedingung>
    bool warten(pa_usec_t ende, bedingung fertig) {
        if (fertig() || !kontext_) {
            return fertig();
        }
        geweckt_ = false;
        pa_time_event* wecker = pa_context_rttime_new(
            kontext_, ende,
            [](pa_mainloop_api*, pa_time_event*, const timeval*, void* daten) {
                auto* self = static_cast<pulse*>(daten);
                self->geweckt_ = true;
                pa_threaded_mainloop_signal(self->schleife_, 0);
            },
            this);
        while (wecker && !geweckt_ && !fertig()) {
            pa_threaded_mainloop_wait(schleife_);
        }
        if (wecker) {
            pa_threaded_mainloop_get_api(schleife_)->time_free(wecker);
        }
        return fertig();
    }

    // Waits for the server's answer to `vorgang` until `ende`: true once it
    // answered.
    bool rundreise(pa_usec_t ende, pa_operation* vorgang) {
        if (!vorgang) {
            return false;
        }
        const bool beantwortet =
            warten(ende,
                   [this, vorgang] {
                       return pa_operation_get_state(vorgang) != PA_OPERATION_RUNNING ||
                              stand_.jetzt() == zustand::weg;
                   }) &&
            pa_operation_get_state(vorgang) == PA_OPERATION_DONE;
        if (pa_operation_get_state(vorgang) == PA_OPERATION_RUNNING) {
            pa_operation_cancel(vorgang);
        }
        pa_operation_unref(vorgang);
        return beantwortet;
    }

    static void erledigt(pa_stream*, int, void* daten) {
        pa_threaded_mainloop_signal(static_cast<pulse*>(daten)->schleife_, 0);
    }

    // After a silence: corked, so that the server can let the device sleep
    // and nothing of the program's wakes until the next phrase.
    void ruhen() {
        stand_.setzen(zustand::ruht);
        if (pa_operation* vorgang = pa_stream_cork(strom_, 1, nullptr, nullptr)) {
            pa_operation_unref(vorgang);
        }
    }

    klangquelle quelle_;
    int rate_;
    ruhewaechter ruhe_;  // under the loop's lock
    std::unique_ptr<echtzeitanfrage> echtzeit_;
    pa_threaded_mainloop* schleife_ = nullptr;
    pa_context* kontext_ = nullptr;
    pa_stream* strom_ = nullptr;
    ausgabestand stand_;
    bool geweckt_ = false;  // under the loop's lock
};

}  // namespace

std::unique_ptr<tonausgabe> pulse_ausgabe(klangquelle quelle, int abtastrate) {
    return std::make_unique<pulse>(std::move(quelle), abtastrate);
}

}  // namespace kompas
