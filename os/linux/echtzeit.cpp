// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/linux/echtzeit.h"

#include <dbus/dbus.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace kompas {

namespace {

using uhr = std::chrono::steady_clock;

// The priority sound servers give their own threads: enough to run before
// every ordinary program, well below the kernel's own real-time threads.
constexpr int prioritaet = 5;

// A real-time thread that never blocks would take a whole core. After this
// much CPU time without blocking the kernel sends SIGXCPU, and the thread
// is put back to normal scheduling; at the hard limit, a little later, the
// kernel would kill the whole program instead. The audio thread blocks
// after every period. rtkit grants only with a hard limit of at most this.
constexpr rlim_t hoechste_laufzeit_us = 200'000;
constexpr rlim_t warnung_vorher_us = 50'000;

constexpr std::chrono::milliseconds anfrage_frist{200};

// The threads made real-time, for the SIGXCPU handler (0: free).
constexpr int hoechstens_faeden = 4;
std::atomic<pid_t> echtzeit_faeden[hoechstens_faeden];

void zurueckstufen(int) {
    const sched_param normal{};
    for (auto& faden : echtzeit_faeden) {
        const pid_t id = faden.load();
        if (id != 0) {
            sched_setscheduler(id, SCHED_OTHER, &normal);
        }
    }
}

std::atomic<int> naechster_platz{0};

void merken(pid_t faden) {
    echtzeit_faeden[naechster_platz++ % hoechstens_faeden] = faden;
}

}  // namespace

bool laufzeit_begrenzen() {
    rlimit grenze{};
    if (getrlimit(RLIMIT_RTTIME, &grenze) != 0) {
        return false;
    }
    if (grenze.rlim_max == RLIM_INFINITY || grenze.rlim_max > hoechste_laufzeit_us) {
        grenze.rlim_max = hoechste_laufzeit_us;
    }
    grenze.rlim_cur = grenze.rlim_max > warnung_vorher_us ? grenze.rlim_max - warnung_vorher_us
                                                          : grenze.rlim_max / 2;
    struct sigaction handler {};
    handler.sa_handler = zurueckstufen;
    sigemptyset(&handler.sa_mask);
    return sigaction(SIGXCPU, &handler, nullptr) == 0 && setrlimit(RLIMIT_RTTIME, &grenze) == 0;
}

namespace {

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

// Connects `buchse` (non-blocking) to `ziel`, waiting at most until `ende`.
bool verbinden(int buchse, const sockaddr* ziel, socklen_t laenge, uhr::time_point ende) {
    if (connect(buchse, ziel, laenge) == 0) {
        return true;
    }
    if (errno != EINPROGRESS) {
        return false;  // EAGAIN: a local listener whose backlog is full
    }
    pollfd warten{buchse, POLLOUT, 0};
    int fehler = 0;
    socklen_t groesse = sizeof fehler;
    return poll(&warten, 1, rest_ms(ende)) == 1 &&
           getsockopt(buchse, SOL_SOCKET, SO_ERROR, &fehler, &groesse) == 0 && fehler == 0;
}

// Whether the bus at `adresse` takes a connection before `ende`. libdbus
// connects without a bound (a listener whose backlog is full, a host that
// never answers), so the request first tries a connection of its own that
// does not block, and leaves alone a bus that would hold it. Only the
// kinds of address a system bus has are tried: a local socket, or TCP to
// a numeric address.
bool erreichbar(const std::string& adresse, uhr::time_point ende) {
    DBusAddressEntry** eintraege = nullptr;
    int anzahl = 0;
    DBusError fehler;
    dbus_error_init(&fehler);
    if (!dbus_parse_address(adresse.c_str(), &eintraege, &anzahl, &fehler)) {
        dbus_error_free(&fehler);
        return false;
    }
    bool ja = false;
    if (anzahl > 0) {
        const std::string art = dbus_address_entry_get_method(eintraege[0]);
        const char* pfad = dbus_address_entry_get_value(eintraege[0], "path");
        const char* abstrakt = dbus_address_entry_get_value(eintraege[0], "abstract");
        const char* host = dbus_address_entry_get_value(eintraege[0], "host");
        const char* port = dbus_address_entry_get_value(eintraege[0], "port");
        if (art == "unix" && (pfad || abstrakt)) {
            sockaddr_un ziel{};
            ziel.sun_family = AF_UNIX;
            const std::string name = pfad ? pfad : abstrakt;
            const size_t anfang = pfad ? 0 : 1;  // an abstract name begins with a 0 byte
            if (anfang + name.size() < sizeof ziel.sun_path) {
                std::memcpy(ziel.sun_path + anfang, name.data(), name.size());
                const auto laenge = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) +
                                                           anfang + name.size() + (pfad ? 1 : 0));
                const int buchse = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
                ja = buchse >= 0 &&
                     verbinden(buchse, reinterpret_cast<const sockaddr*>(&ziel), laenge, ende);
                if (buchse >= 0) {
                    close(buchse);
                }
            }
        } else if (art == "tcp" && host && port) {
            addrinfo wunsch{};
            wunsch.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
            wunsch.ai_socktype = SOCK_STREAM;
            addrinfo* ziele = nullptr;
            if (getaddrinfo(host, port, &wunsch, &ziele) == 0 && ziele) {
                const int buchse =
                    socket(ziele->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
                ja = buchse >= 0 && verbinden(buchse, ziele->ai_addr, ziele->ai_addrlen, ende);
                if (buchse >= 0) {
                    close(buchse);
                }
                freeaddrinfo(ziele);
            }
        }
    }
    dbus_address_entries_free(eintraege);
    return ja;
}

}  // namespace

pid_t faden_id() {
    return static_cast<pid_t>(syscall(SYS_gettid));
}

bool ueber_rtkit(pid_t faden, std::chrono::milliseconds frist) {
    const auto ende = uhr::now() + frist;
    const char* gesetzt = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    const std::string adresse = gesetzt ? gesetzt : "unix:path=/run/dbus/system_bus_socket";
    if (!erreichbar(adresse, ende)) {
        return false;
    }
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
    if (direkt(faden) || ueber_rtkit(faden, frist)) {
        merken(faden);
        return true;
    }
    return false;
}

echtzeitanfrage::echtzeitanfrage(pid_t faden)
    : anfrage_([faden] { echtzeit_anfordern(faden, anfrage_frist); }) {}

echtzeitanfrage::~echtzeitanfrage() {
    anfrage_.join();
}

}  // namespace kompas
