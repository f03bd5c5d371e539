#include "piano/echtzeit.h"

#include <dbus/dbus.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace kompas {

namespace {

// The priority sound servers give their own threads: enough to run before
// every ordinary program, well below the kernel's own real-time threads.
constexpr int prioritaet = 5;

// A real-time thread that never blocks would take a whole core; the kernel
// stops it (SIGXCPU) after this much CPU time without blocking. The audio
// thread blocks after every period. rtkit grants only with such a limit.
constexpr rlim_t hoechste_laufzeit_us = 200'000;

bool laufzeit_begrenzen() {
    rlimit grenze{};
    if (getrlimit(RLIMIT_RTTIME, &grenze) != 0) {
        return false;
    }
    const bool enger = grenze.rlim_max != RLIM_INFINITY && grenze.rlim_max < hoechste_laufzeit_us;
    grenze.rlim_cur = grenze.rlim_max = enger ? grenze.rlim_max : hoechste_laufzeit_us;
    return setrlimit(RLIMIT_RTTIME, &grenze) == 0;
}

bool direkt() {
    sched_param param{};
    param.sched_priority = prioritaet;
    // Children started from this thread begin with normal scheduling.
    return pthread_setschedparam(pthread_self(), SCHED_RR | SCHED_RESET_ON_FORK, &param) == 0;
}

bool ueber_rtkit() {
    DBusError fehler;
    dbus_error_init(&fehler);
    DBusConnection* bus = dbus_bus_get_private(DBUS_BUS_SYSTEM, &fehler);
    if (!bus) {
        dbus_error_free(&fehler);
        return false;
    }
    dbus_connection_set_exit_on_disconnect(bus, FALSE);
    bool gewaehrt = false;
    DBusMessage* frage = dbus_message_new_method_call(
        "org.freedesktop.RealtimeKit1", "/org/freedesktop/RealtimeKit1",
        "org.freedesktop.RealtimeKit1", "MakeThreadRealtime");
    if (frage) {
        const dbus_uint64_t faden = static_cast<dbus_uint64_t>(syscall(SYS_gettid));
        const dbus_uint32_t stufe = prioritaet;
        if (dbus_message_append_args(frage, DBUS_TYPE_UINT64, &faden, DBUS_TYPE_UINT32, &stufe,
                                     DBUS_TYPE_INVALID)) {
            // A bus that does not answer at once is not worth waiting for.
            DBusMessage* antwort =
                dbus_connection_send_with_reply_and_block(bus, frage, 200, &fehler);
            if (antwort) {
                gewaehrt = dbus_message_get_type(antwort) == DBUS_MESSAGE_TYPE_METHOD_RETURN;
                dbus_message_unref(antwort);
            }
        }
        dbus_message_unref(frage);
    }
    dbus_error_free(&fehler);
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    return gewaehrt;
}

}  // namespace

bool echtzeit_anfordern() {
    if (!laufzeit_begrenzen()) {
        return false;
    }
    return direkt() || ueber_rtkit();
}

}  // namespace kompas
