// SPDX-License-Identifier: GPL-3.0-or-later
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "midi/warten.h"
#include "os/linux/echtzeit.h"
#include "piano/tonausgabe.h"

namespace kompas {

namespace {

// The stream's cushion, ahead of what plays: every note sounds this long
// after its message (plus the server's own latency). It starts where both
// servers ran without a gap under two busy loops on a 2-core machine (15 ms
// ran dry on PulseAudio when the machine held a core for 17 ms, 16 ms now
// and then on PipeWire's pulse layer, which gives a stream half its cushion
// to answer a request in), and grows each time the stream runs dry in a
// phrase, as servers do with their watermark: a desktop that gives the
// program's thread no real-time scheduling ends with the cushion it needs.
constexpr pa_usec_t kleinster_puffer_us = 21'000;
constexpr pa_usec_t groesster_puffer_us = 40'000;
// PipeWire's pulse layer runs a stream in cycles of half its cushion less
// two requests, but never shorter than the cycle the stream asks for, and
// the graph in the shortest cycle any stream asks for; a note takes about
// three cycles to the sink. Cycles of 256 frames (5.3 ms) keep a note
// within 10 ms of its press; in cycles of 128 the graph of a 2-core machine
// lost a whole cycle of its mix now and then, every program's sound with
// it. PulseAudio ignores it.
constexpr int pipewire_zyklus = 256;
constexpr int pipewire_rate = 48'000;
// The server asks for audio in steps of this; 1 ms ran dry now and then on
// Debian 13 where 2.5 ms did not. PipeWire's pulse layer takes steps of at
// least 256 frames on Debian 12 and of 128 on Debian 13: asked for in 256.
constexpr pa_usec_t anfragezeit_us = 2'500;
constexpr pa_usec_t anfragezeit_pipewire_us = pa_usec_t{256} * 1'000'000 / pipewire_rate;
// While a phrase waits, the read position is asked for this often: a
// fraction of any server's cycle.
constexpr pa_usec_t nachfrage_us = 250;

// PipeWire's pulse layer (0.3.65) took a stream's smallest cycle only with
// it set on the context as well as on the stream.
void zyklus_setzen(pa_proplist* eigenschaften) {
    pa_proplist_setf(eigenschaften, "pulse.min.quantum", "%d/%d", pipewire_zyklus, pipewire_rate);
}

// One context and one playback stream on a threaded main loop of their
// own. Everything libpulse calls back happens on that loop's thread, which
// never waits for the server, so stopping it is always quick. The loop's
// lock is the output's.
class pulse : public grundausgabe {
public:
    pulse(klangquelle quelle, int abtastrate, std::chrono::milliseconds ruhe)
        : grundausgabe(std::move(quelle), abtastrate, ruhe) {
        schleife_ = pa_threaded_mainloop_new();
        if (!schleife_) {
            stand_.verloren();
            return;
        }
        pa_threaded_mainloop_set_name(schleife_, "klangkompass-ton");
        pa_proplist* eigenschaften = pa_proplist_new();
        pa_proplist_sets(eigenschaften, PA_PROP_APPLICATION_NAME, "Klangkompass");
        pa_proplist_sets(eigenschaften, PA_PROP_APPLICATION_ID, "de.klangkompass.Klangkompass");
        pa_proplist_sets(eigenschaften, PA_PROP_APPLICATION_ICON_NAME, "klangkompass");
        // Audio through the socket, not shared memory: libpulse 16 loops
        // forever (pa_pstream_unlink) when the connection dies while the
        // server is moving it onto its shared ring buffer, which it does only
        // with shared memory. A few hundred kilobytes a second cost nothing.
        pa_proplist_sets(eigenschaften, PA_PROP_CONTEXT_FORCE_DISABLE_SHM, "yes");
        zyklus_setzen(eigenschaften);
        kontext_ = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(schleife_),
                                                "Klangkompass", eigenschaften);
        pa_proplist_free(eigenschaften);
        if (!kontext_) {
            stand_.verloren();
            return;
        }
        pa_context_set_state_callback(kontext_, kontext_geaendert, this);
        // No server is started for the program: it plays on the desktop's.
        if (pa_context_connect(kontext_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
            pa_threaded_mainloop_start(schleife_) < 0) {
            stand_.verloren();
        }
    }

    ~pulse() override {
        if (!schleife_) {
            return;
        }
        pa_threaded_mainloop_lock(schleife_);
        if (nachfrage_) {
            pa_threaded_mainloop_get_api(schleife_)->time_free(nachfrage_);
        }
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

private:
    void sperren() override {
        if (schleife_) {
            pa_threaded_mainloop_lock(schleife_);
        }
    }
    void entsperren() override {
        if (schleife_) {
            pa_threaded_mainloop_unlock(schleife_);
        }
    }
    void signal_geben() override {
        if (schleife_) {
            pa_threaded_mainloop_signal(schleife_, 0);
        }
    }

    // The proof: the server's next request, or its answer (see tun). A
    // stream PulseAudio fed within the last cushion proves it by its answer
    // alone; a stream that wakes, or whose sink has not yet taken it into
    // its blocks, by its moving: notes sent before would crowd together at
    // its first block.
    void anlaufen(int64_t beginn_ns) override {
        const bool gefuettert =
            pulseaudio_ && stand_.bewegt_seit(beginn_ns - dauer_ns(puffer_.tlength));
        if (stand_.jetzt() == zustand::ruht) {
            stand_.wecken();
            korken(false);
        }
        tun(beweis_.beginnen(strom_ && pa_stream_get_state(strom_) == PA_STREAM_READY, beginn_ns,
                             gefuettert));
    }
    void angelaufen() override { beweis_.beenden(); }
    std::optional<int64_t> beweis_ab(int64_t) const override { return beweis_.ab_ns(); }

    // The loop's own timer ends the wait, so that a server that never
    // answers cannot hold the caller.
    void warten(std::chrono::milliseconds hoechstens,
                const std::function<bool()>& fertig) override {
        if (fertig() || !kontext_) {
            return;
        }
        geweckt_ = false;
        pa_time_event* wecker = pa_context_rttime_new(
            kontext_, pa_rtclock_now() + std::chrono::microseconds(hoechstens).count(),
            [](pa_mainloop_api*, pa_time_event*, const timeval*, void* daten) {
                auto* self = static_cast<pulse*>(daten);
                self->geweckt_ = true;
                self->signal_geben();
            },
            this);
        while (wecker && !geweckt_ && !fertig()) {
            pa_threaded_mainloop_wait(schleife_);
        }
        if (wecker) {
            pa_threaded_mainloop_get_api(schleife_)->time_free(wecker);
        }
    }

    // Asks the server for its read position as the proof wants: on
    // PulseAudio the answer itself shows that the sink's thread runs; on
    // PipeWire's pulse layer the position's moving shows that it takes
    // audio, mostly before its next request would (up to two cycles later).
    // A server that answers without taking audio (PipeWire's pulse layer
    // while its graph is stuck) reports the same position again and again:
    // from the second answer on it is asked a moment later, so that neither
    // its thread nor ours spins.
    void tun(lesebeweis::schritt s) {
        switch (s) {
            case lesebeweis::schritt::jetzt_fragen:
                lesestelle_fragen();
                break;
            case lesebeweis::schritt::gleich_fragen:
                spaeter_fragen();
                break;
            case lesebeweis::schritt::bewiesen:
                stand_.angefragt(steady_ns());
                break;
            case lesebeweis::schritt::warten:
                break;
        }
    }

    void lesestelle_fragen() {
        if (!strom_ || pa_stream_get_state(strom_) != PA_STREAM_READY) {
            return;
        }
        if (pa_operation* vorgang = pa_stream_update_timing_info(
                strom_,
                [](pa_stream* strom, int erfolg, void* daten) {
                    auto* self = static_cast<pulse*>(daten);
                    const pa_timing_info* zeit =
                        erfolg ? pa_stream_get_timing_info(strom) : nullptr;
                    const bool gueltig = zeit && !zeit->read_index_corrupt;
                    self->tun(self->beweis_.antwort(gueltig, gueltig ? zeit->read_index : 0,
                                                    steady_ns()));
                },
                this)) {
            beweis_.gefragt();
            pa_operation_unref(vorgang);
        } else {
            spaeter_fragen();
        }
    }

    void spaeter_fragen() {
        const pa_usec_t dann = pa_rtclock_now() + nachfrage_us;
        if (nachfrage_) {
            pa_context_rttime_restart(kontext_, nachfrage_, dann);
            return;
        }
        nachfrage_ = pa_context_rttime_new(
            kontext_, dann,
            [](pa_mainloop_api*, pa_time_event*, const timeval*, void* daten) {
                auto* self = static_cast<pulse*>(daten);
                if (self->beweis_.fragt()) {
                    self->lesestelle_fragen();
                }
            },
            this);
    }

    static void kontext_geaendert(pa_context* kontext, void* daten) {
        auto* self = static_cast<pulse*>(daten);
        switch (pa_context_get_state(kontext)) {
            case PA_CONTEXT_READY:
                // The loop's thread feeds the stream.
                self->echtzeit_ = std::make_unique<echtzeitanfrage>(faden_id());
                // The stream's cushion depends on which server it is.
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
                    self->stand_.verloren();
                }
                break;
            case PA_CONTEXT_FAILED:
            case PA_CONTEXT_TERMINATED:
                self->stand_.verloren();
                break;
            default:
                break;
        }
    }

    void strom_anlegen(bool pipewire) {
        pulseaudio_ = !pipewire;
        const pa_sample_spec art{PA_SAMPLE_FLOAT32NE, static_cast<uint32_t>(rate_), 2};
        pa_proplist* eigenschaften = pa_proplist_new();
        pa_proplist_sets(eigenschaften, PA_PROP_MEDIA_ROLE, "music");
        zyklus_setzen(eigenschaften);
        strom_ = pa_stream_new_with_proplist(kontext_, "Klavier", &art, nullptr, eigenschaften);
        pa_proplist_free(eigenschaften);
        if (!strom_) {
            stand_.verloren();
            return;
        }
        pa_stream_set_state_callback(strom_, strom_geaendert, this);
        pa_stream_set_write_callback(strom_, schreiben, this);
        pa_stream_set_underflow_callback(strom_, ausgesetzt, this);
        puffer_.maxlength = static_cast<uint32_t>(-1);
        puffer_.tlength = static_cast<uint32_t>(pa_usec_to_bytes(kleinster_puffer_us, &art));
        // Plays from the first byte: a stream that waits for a full cushion
        // first started only seconds later on a fresh PulseAudio.
        puffer_.prebuf = 0;
        puffer_.minreq = static_cast<uint32_t>(
            pa_usec_to_bytes(pipewire ? anfragezeit_pipewire_us : anfragezeit_us, &art));
        puffer_.fragsize = static_cast<uint32_t>(-1);
        if (pa_stream_connect_playback(strom_, nullptr, &puffer_, PA_STREAM_ADJUST_LATENCY, nullptr,
                                       nullptr) < 0) {
            stand_.verloren();
        }
    }

    static void strom_geaendert(pa_stream* strom, void* daten) {
        auto* self = static_cast<pulse*>(daten);
        const pa_stream_state_t s = pa_stream_get_state(strom);
        if (s == PA_STREAM_FAILED || s == PA_STREAM_TERMINATED) {
            self->stand_.verloren();
        }
    }

    // The stream ran dry: a gap in the sound. The server's read position
    // runs on past what was written, asking for audio all the while; audio
    // written behind it would be thrown away, and what the server asked
    // for while dry, written after it, would wait in front of every note
    // to come. So the next audio goes to the read position, the jump
    // counted as written (see nach_trockenheit). The cushion grows once the
    // phrase is over, so that the next gap is less likely; not for a gap in
    // the silence between phrases (a thread not yet real-time as the stream
    // starts, say), which nobody hears.
    static void ausgesetzt(pa_stream*, void* daten) {
        auto* self = static_cast<pulse*>(daten);
        self->nach_trockenheit();
        self->wachsen_ = self->wachsen_ || self->ruhe_.offen();
    }

    // A deeper cushion delays every note written after it by as much: grown
    // between phrases, so that no phrase changes its rhythm halfway.
    void abgelaufen() override {
        if (!wachsen_ || !strom_) {
            return;
        }
        wachsen_ = false;
        const uint32_t groesster = static_cast<uint32_t>(
            pa_usec_to_bytes(groesster_puffer_us, pa_stream_get_sample_spec(strom_)));
        if (puffer_.tlength < groesster) {
            puffer_.tlength = std::min(groesster, puffer_.tlength * 3 / 2);
            if (pa_operation* vorgang =
                    pa_stream_set_buffer_attr(strom_, &puffer_, nullptr, nullptr)) {
                pa_operation_unref(vorgang);
            }
        }
    }

    static void schreiben(pa_stream*, size_t bytes, void* daten) {
        auto* self = static_cast<pulse*>(daten);
        // The first request of a new stream asks for its whole cushion
        // before anything plays (PipeWire's pulse layer asks so before its
        // graph has even linked the stream): only the requests after it
        // show that audio is taken.
        if (self->gefuellt_) {
            self->stand_.angefragt(steady_ns());
        }
        self->gefuellt_ = true;
        if (self->abgleich_) {
            return;  // dry: written once the server has told where it reads
        }
        // The server asks for what it took: the rest of the cushion still
        // waits there, and what is written now sounds after it.
        const size_t tlength = self->puffer_.tlength;
        self->liefern(bytes, tlength - std::min(bytes, tlength), 0, PA_SEEK_RELATIVE);
    }

    // Asks the server where it reads and writes, and writes a whole cushion
    // from its read position on, the jump from the write position as the
    // offset of a relative seek: the server and libpulse both count that
    // as the audio they asked for while dry. Without an answer, the cushion
    // goes to the read position all the same.
    void nach_trockenheit() {
        if (abgleich_ || !strom_) {
            return;
        }
        pa_operation* vorgang = pa_stream_update_timing_info(
            strom_,
            [](pa_stream* strom, int erfolg, void* daten) {
                auto* self = static_cast<pulse*>(daten);
                self->abgleich_ = false;
                const pa_timing_info* zeit = erfolg ? pa_stream_get_timing_info(strom) : nullptr;
                if (!zeit || zeit->read_index_corrupt || zeit->write_index_corrupt) {
                    self->liefern(self->puffer_.tlength, 0, 0, PA_SEEK_RELATIVE_ON_READ);
                    return;
                }
                const pa_sample_spec* art = pa_stream_get_sample_spec(strom);
                const int64_t luecke = std::max<int64_t>(0, zeit->read_index - zeit->write_index);
                self->liefern(self->puffer_.tlength, 0,
                              luecke / pa_frame_size(art) * pa_frame_size(art), PA_SEEK_RELATIVE);
            },
            this);
        abgleich_ = vorgang != nullptr;
        if (vorgang) {
            pa_operation_unref(vorgang);
        }
    }

    // Writes `bytes` of audio, the first frame `versatz` bytes past the
    // place `wohin` names, while the server holds `vorher` bytes in front
    // of it: the first frame sounds a cushion after the moment `vorher`
    // ahead.
    void liefern(size_t bytes, size_t vorher, int64_t versatz, pa_seek_mode_t wohin) {
        constexpr size_t frame = 2 * sizeof(float);
        if (bytes < frame) {
            return;
        }
        const int64_t beginn =
            leiste_.block(steady_ns() + dauer_ns(vorher), static_cast<int>(bytes / frame)) -
            dauer_ns(puffer_.tlength);
        const bool ruhen = fuellen(bytes, versatz, wohin, beginn);
        if (ruhen && stand_.jetzt() == zustand::spielt) {
            // After a silence: corked, so that the server can let the
            // device sleep and nothing of the program's wakes until the
            // next phrase.
            stand_.ruhen();
            korken(true);
        }
    }

    int64_t dauer_ns(size_t bytes) const {
        return static_cast<int64_t>(bytes / (2 * sizeof(float))) * 1'000'000'000 / rate_;
    }

    // Writes `bytes` of audio from the source, the first at `wohin`, the
    // rest behind it. True when the output should rest now.
    bool fuellen(size_t bytes, int64_t versatz, pa_seek_mode_t wohin, int64_t beginn_ns) {
        constexpr size_t frame = 2 * sizeof(float);
        bool still = false;
        while (bytes >= frame) {
            void* puffer = nullptr;
            size_t laenge = bytes;
            if (pa_stream_begin_write(strom_, &puffer, &laenge) < 0 || !puffer) {
                return still;
            }
            const size_t frames = std::min(laenge, bytes) / frame;
            if (frames == 0) {
                pa_stream_cancel_write(strom_);
                return still;
            }
            auto* proben = static_cast<float*>(puffer);
            quelle_(proben, static_cast<int>(frames), beginn_ns);
            beginn_ns += dauer_ns(frames * frame);
            still = ruhe_.nach_block(proben, static_cast<int>(frames));
            pa_stream_write(strom_, puffer, frames * frame, nullptr, versatz, wohin);
            versatz = 0;
            wohin = PA_SEEK_RELATIVE;
            bytes -= frames * frame;
        }
        return still;
    }

    void korken(bool zu) {
        if (pa_operation* vorgang = pa_stream_cork(strom_, zu ? 1 : 0, nullptr, nullptr)) {
            pa_operation_unref(vorgang);
        } else {
            stand_.verloren();
        }
    }

    // All under the loop's lock.
    std::unique_ptr<echtzeitanfrage> echtzeit_;
    pa_threaded_mainloop* schleife_ = nullptr;
    pa_context* kontext_ = nullptr;
    pa_stream* strom_ = nullptr;
    pa_buffer_attr puffer_{};
    bool geweckt_ = false;
    bool gefuellt_ = false;    // the stream's first request answered
    bool pulseaudio_ = false;  // PulseAudio itself, not PipeWire's pulse layer
    bool wachsen_ = false;     // ran dry in a phrase: the cushion grows after it
    lesebeweis beweis_;
    pa_time_event* nachfrage_ = nullptr;  // asks for the read position again
    zeitleiste leiste_{rate_};
    bool abgleich_ = false;  // dry: waits for the server's read position
};

}  // namespace

std::unique_ptr<tonausgabe> pulse_ausgabe(klangquelle quelle, int abtastrate,
                                          std::chrono::milliseconds ruhe) {
    return std::make_unique<pulse>(std::move(quelle), abtastrate, ruhe);
}

}  // namespace kompas
