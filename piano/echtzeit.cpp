#include "piano/echtzeit.h"

#include <dbus/dbus.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace kompas {

namespace {

using uhr = std::chrono::steady_clock;

// The priority sound servers give their own threads: enough to run before
// every ordinary program, well below the kernel's own real-time threads.
constexpr int prioritaet = 5;

// A real-time thread that never blocks would take a whole core; the kernel
// stops it (SIGXCPU) after this much CPU time without blocking. The audio
// thread blocks after every period. rtkit grants only with such a limit.
constexpr rlim_t hoechste_laufzeit_us = 200'000;

constexpr std::chrono::milliseconds anfrage_frist{200};

bool laufzeit_begrenzen() {
    rlimit grenze{};
    if (getrlimit(RLIMIT_RTTIME, &grenze) != 0) {
        return false;
    }
    const bool enger = grenze.rlim_max != RLIM_INFINITY && grenze.rlim_max < hoechste_laufzeit_us;
    grenze.rlim_cur = grenze.rlim_max = enger ? grenze.rlim_max : hoechste_laufzeit_us;
    return setrlimit(RLIMIT_RTTIME, &grenze) == 0;
}

bool direkt(pid_t faden) {
    sched_param param{};
    param.sched_priority = prioritaet;
    // Children started from that thread begin with normal scheduling.
    return sched_setscheduler(faden, SCHED_RR | SCHED_RESET_ON_FORK, &param) == 0;
}

int rest_ms(uhr::time_point ende) {
    const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(ende - uhr::now());
    return rest.count() > 0 ? static_cast<int>(rest.count()) : 0;
}

// One method call and its reply, waiting at most until `ende`. Not
// dbus_connection_send_with_reply_and_block: while the connection is still
// greeting the bus, that waits without a bound.
bool aufrufen(DBusConnection* bus, DBusMessage* frage, uhr::time_point ende) {
    DBusPendingCall* offen = nullptr;
    if (!frage || !dbus_connection_send_with_reply(bus, frage, &offen, rest_ms(ende)) || !offen) {
        return false;
    }
    while (!dbus_pending_call_get_completed(offen)) {
        const int ms = rest_ms(ende);
        if (ms <= 0 || !dbus_connection_read_write(bus, ms)) {
            break;
        }
        while (dbus_connection_dispatch(bus) == DBUS_DISPATCH_DATA_REMAINS) {
        }
    }
    bool ok = false;
    if (dbus_pending_call_get_completed(offen)) {
        DBusMessage* antwort = dbus_pending_call_steal_reply(offen);
        ok = antwort && dbus_message_get_type(antwort) == DBUS_MESSAGE_TYPE_METHOD_RETURN;
        if (antwort) {
            dbus_message_unref(antwort);
        }
    } else {
        dbus_pending_call_cancel(offen);
    }
    dbus_pending_call_unref(offen);
    return ok;
}

}  // namespace

pid_t faden_id() {
    return static_cast<pid_t>(syscall(SYS_gettid));
}

bool ueber_rtkit(pid_t faden, std::chrono::milliseconds frist) {
    const auto ende = uhr::now() + frist;
    const char* gesetzt = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    const std::string adresse = gesetzt ? gesetzt : "unix:path=/run/dbus/system_bus_socket";
    DBusError fehler;
    dbus_error_init(&fehler);
    // Not dbus_bus_get: its greeting of the bus waits as long as libdbus's
    // default (25 s) for a bus that has hung. Here the greeting is a call
    // like any other, within the same bound.
    DBusConnection* bus = dbus_connection_open_private(adresse.c_str(), &fehler);
    dbus_error_free(&fehler);
    if (!bus) {
        return false;
    }
    dbus_connection_set_exit_on_disconnect(bus, FALSE);
    bool gewaehrt = false;
    DBusMessage* hallo = dbus_message_new_method_call(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello");
    if (aufrufen(bus, hallo, ende)) {
        DBusMessage* frage = dbus_message_new_method_call(
            "org.freedesktop.RealtimeKit1", "/org/freedesktop/RealtimeKit1",
            "org.freedesktop.RealtimeKit1", "MakeThreadRealtime");
        const dbus_uint64_t nummer = static_cast<dbus_uint64_t>(faden);
        const dbus_uint32_t stufe = prioritaet;
        if (frage && dbus_message_append_args(frage, DBUS_TYPE_UINT64, &nummer, DBUS_TYPE_UINT32,
                                              &stufe, DBUS_TYPE_INVALID)) {
            gewaehrt = aufrufen(bus, frage, ende);
        }
        if (frage) {
            dbus_message_unref(frage);
        }
    }
    if (hallo) {
        dbus_message_unref(hallo);
    }
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    return gewaehrt;
}

bool echtzeit_anfordern(pid_t faden, std::chrono::milliseconds frist) {
    if (!laufzeit_begrenzen()) {
        return false;
    }
    return direkt(faden) || ueber_rtkit(faden, frist);
}

echtzeitanfrage::echtzeitanfrage(pid_t faden)
    : anfrage_([faden] { echtzeit_anfordern(faden, anfrage_frist); }) {}

echtzeitanfrage::~echtzeitanfrage() {
    anfrage_.join();
}

}  // namespace kompas
