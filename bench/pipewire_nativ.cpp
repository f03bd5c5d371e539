// SPDX-License-Identifier: GPL-3.0-or-later
// What PipeWire's own API allows, for comparison with its pulse layer: a
// native playback stream asking for the smallest quantum, silent until a
// "press", then a tone. Time from the press to the tone leaving the sink,
// as bench/sound measures the piano through the pulse layer.

#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>

#include "bench/mithoerer.h"
#include "tests/e2e/tonserver.h"

namespace {

constexpr uint32_t rate = 48000;

// State shared by the main thread and the stream's process callback: main only flips `klingen`,
// and `phase` is read and advanced only inside `verarbeiten`, so the tone continues without a
// click from press to press.
struct strom {
    pw_stream* pw = nullptr;
    std::atomic<bool> klingen{false};
    double phase = 0;
};

// Runs once per graph cycle on the realtime thread and fills one buffer with interleaved stereo
// floats: silence, or a 440 Hz sine at amplitude 0.3 while `klingen` is set.
void verarbeiten(void* daten) {
    auto* s = static_cast<strom*>(daten);
    pw_buffer* b = pw_stream_dequeue_buffer(s->pw);
    if (!b) {
        return;
    }
    spa_data& d = b->buffer->datas[0];
    auto* proben = static_cast<float*>(d.data);
    if (!proben) {
        return;
    }
    // One frame is two floats, 8 bytes. The frame count is capped by the buffer's size, then by
    // what the graph asked for when that is nonzero: maxsize 8192 gives 1024 frames, and a request
    // of 32 cuts that to 32.
    const uint32_t stride = 2 * sizeof(float);
    uint32_t frames = d.maxsize / stride;
    if (b->requested) {
        frames = std::min<uint32_t>(frames, static_cast<uint32_t>(b->requested));
    }
    for (uint32_t i = 0; i < frames; ++i) {
        float wert = 0;
        if (s->klingen) {
            wert = 0.3f * static_cast<float>(std::sin(s->phase));
            s->phase += 2 * 3.14159265358979 * 440 / rate;
        }
        proben[2 * i] = proben[2 * i + 1] = wert;
    }
    // The chunk tells the graph how many bytes are valid. Without it, the consumer would not know
    // how much of the buffer was written.
    d.chunk->offset = 0;
    d.chunk->stride = static_cast<int32_t>(stride);
    d.chunk->size = frames * stride;
    pw_stream_queue_buffer(s->pw, b);
}

}  // namespace

int main() {
    tonserver server(std::string(BENCH_ARBEITSORDNER) + "/pipewire-nativ", tonserver::art::pipewire,
                     false);
    if (!server.bereit()) {
        std::fprintf(stderr, "the private sound server did not start\n");
        return 1;
    }
    server.umgebung_setzen();
    mithoerer ohr(server);

    pw_init(nullptr, nullptr);
    pw_thread_loop* schleife = pw_thread_loop_new("bench", nullptr);
    strom s;
    pw_stream_events ereignisse{};
    ereignisse.version = PW_VERSION_STREAM_EVENTS;
    ereignisse.process = verarbeiten;
    // The stream is created and connected under the loop lock, before the loop thread starts.
    pw_thread_loop_lock(schleife);
    s.pw = pw_stream_new_simple(
        pw_thread_loop_get_loop(schleife), "bench-nativ",
        pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback",
                          PW_KEY_MEDIA_ROLE, "Music", PW_KEY_NODE_LATENCY, "32/48000", nullptr),
        &ereignisse, &s);
    uint8_t puffer[1024];
    spa_pod_builder bauer = SPA_POD_BUILDER_INIT(puffer, sizeof(puffer));
    spa_audio_info_raw art{};
    art.format = SPA_AUDIO_FORMAT_F32;
    art.channels = 2;
    art.rate = rate;
    // A single offered format: 32-bit float, two channels, 48000 Hz, built in the 1024-byte buffer
    // above.
    const spa_pod* parameter[] = {spa_format_audio_raw_build(&bauer, SPA_PARAM_EnumFormat, &art)};
    pw_stream_connect(
        s.pw, PW_DIRECTION_OUTPUT, PW_ID_ANY,
        static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                     PW_STREAM_FLAG_RT_PROCESS),
        parameter, 1);
    pw_thread_loop_unlock(schleife);
    pw_thread_loop_start(schleife);

    if (!warte_bis(10, [&] { return ohr.laeuft(); })) {
        std::fprintf(stderr, "no recording\n");
        return 1;
    }
    warte_bis(1, [] { return false; });
    std::vector<double> werte;
    // Each of the 15 presses clears the recording and stamps the time before the tone turns on. It
    // then looks for the first sample above 0.003 after that stamp. A press that is never heard is
    // left out, so the median may cover fewer than 15.
    for (int i = 0; i < 15; ++i) {
        ohr.vergessen();
        const auto vorher = uhr::now();
        s.klingen = true;
        warte_bis(0.3, [] { return false; });
        s.klingen = false;
        uhr::time_point klang;
        if (ohr.erster_klang(vorher, 0.003, klang)) {
            werte.push_back(std::chrono::duration<double, std::milli>(klang - vorher).count());
        }
        warte_bis(0.5, [] { return false; });
    }
    // The loop is stopped first so the callback no longer runs while the stream is destroyed.
    pw_thread_loop_stop(schleife);
    pw_stream_destroy(s.pw);
    pw_thread_loop_destroy(schleife);
    std::printf(
        "PipeWire's own API (a stream asking for a 32-frame quantum): press -> sound leaving the "
        "sink median %.1f ms over %zu presses\n",
        median(werte), werte.size());
    std::printf(
        "| press to sound through PipeWire's own API, for comparison | %.1f ms (median) | |\n",
        median(werte));
    return 0;
}
