// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <chrono>
#include <thread>

namespace kompas {

// Asks for real-time scheduling of thread `faden` of this process (its
// kernel thread id), as desktop audio programs do for the thread that feeds
// the sound card: directly where the system allows it (RLIMIT_RTPRIO, or the
// right to raise it), else through rtkit on the system bus. Everything it
// waits for, the system bus included, takes at most `frist` together.
// Returns whether it was granted; a refusal is not an error and is reported
// nowhere.
bool echtzeit_anfordern(pid_t faden, std::chrono::milliseconds frist);

// Limits the CPU time a real-time thread may take without blocking, and
// puts such a thread back to normal scheduling when it reaches the limit
// (SIGXCPU), well before the kernel would kill the program.
bool laufzeit_begrenzen();

// The rtkit part alone, on the system bus (DBUS_SYSTEM_BUS_ADDRESS where it
// is set, as libdbus does), within `frist`.
bool ueber_rtkit(pid_t faden, std::chrono::milliseconds frist);

// The kernel's id of the calling thread.
pid_t faden_id();

// Asks for real-time scheduling of an audio thread on a short-lived thread
// of its own, so that the audio thread never waits for the system bus.
// Destroying it waits for the request, which is bounded.
class echtzeitanfrage {
public:
    explicit echtzeitanfrage(pid_t faden);
    ~echtzeitanfrage();
    echtzeitanfrage(const echtzeitanfrage&) = delete;
    echtzeitanfrage& operator=(const echtzeitanfrage&) = delete;

private:
    std::thread anfrage_;
};

}  // namespace kompas
