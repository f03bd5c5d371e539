// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/e2e/tonserver.h"

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

namespace {

bool da(const std::string& pfad) {
    struct stat info {};
    return stat(pfad.c_str(), &info) == 0;
}

// Whether every thread of `pid` has stopped: a stopped process's threads
// stop only once the machine runs them again, and a virtual machine can
// hold a core for tens of milliseconds, while which a graph thread may
// still move a cycle of sound.
bool steht(pid_t pid) {
    std::error_code fehler;
    const std::string aufgaben = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& aufgabe : std::filesystem::directory_iterator(aufgaben, fehler)) {
        std::ifstream ein(aufgabe.path() / "stat");
        const std::string zeile{std::istreambuf_iterator<char>(ein), {}};
        const size_t nach_name = zeile.rfind(") ");
        if (nach_name == std::string::npos || std::toupper(zeile[nach_name + 2]) != 'T') {
            return false;
        }
    }
    return !fehler;
}

}  // namespace

std::string e2e_ordner(const std::string& name) {
    return std::string(E2E_ARBEITSORDNER) + "/" + name +
           (tonserver::aus_umgebung() == tonserver::art::pipewire ? "-pipewire" : "");
}

tonserver::art tonserver::aus_umgebung() {
    const char* wert = std::getenv("TONSERVER");
    return wert && std::string(wert) == "pipewire" ? art::pipewire : art::pulseaudio;
}

tonserver::tonserver(const std::string& ordner, art a, bool wie_in_einer_vm)
    : ordner_(ordner), art_(a), wie_in_einer_vm_(wie_in_einer_vm) {
    mkdir(ordner_.c_str(), 0700);
    mkdir((ordner_ + "/config").c_str(), 0700);
    mkdir((ordner_ + "/config/pipewire").c_str(), 0700);
    // A session bus that serves only this server and its clients: a
    // desktop's own bus (or one that libdbus would launch for the X display)
    // has its sound server's names taken already, and a server that finds
    // them taken exits. WirePlumber needs a bus too.
    const std::string bus = ordner_ + "/bus";
    unlink(bus.c_str());
    bus_ = std::make_unique<prozess>(
        std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--nopidfile",
                                 "--address=unix:path=" + bus},
        std::map<std::string, std::string>{{"HOME", ordner_}});
    if (!warte_bis(10, [&] { return bus_->laeuft() && da(bus); })) {
        return;
    }
    bereit_ = starten();
}

tonserver::~tonserver() {
    aufnahme_beenden();
    beenden(SIGTERM);
    bus_->beenden(SIGTERM);
}

std::string tonserver::adresse() const {
    return "unix:" + ordner_ + (art_ == art::pipewire ? "/pulse/native" : "/native");
}

std::map<std::string, std::string> tonserver::umgebung() const {
    // The two PIPEWIRE_ variables lead a client of PipeWire's own protocol
    // (the bench's comparison) to this server's socket.
    return {{"PULSE_SERVER", adresse()},
            {"XDG_RUNTIME_DIR", ordner_},
            {"PIPEWIRE_RUNTIME_DIR", ordner_},
            {"PIPEWIRE_REMOTE", "pipewire-0"},
            {"HOME", ordner_},
            {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + ordner_ + "/bus"}};
}

// As on a desktop: a copy of Debian's configuration with the settings for
// virtual machines switched off (the older PipeWire keeps them in a
// `vm.overrides` block, the newer in rules that match `cpu.vm.name`); or
// with what those settings set, in drop-in files, whether or not PipeWire
// finds itself in a VM (without a DMI table it does not), so that both can
// be compared on any machine.
void tonserver::konfigurieren() const {
    const std::string ordner = ordner_ + "/config/pipewire/";
    for (const std::string name : {"pipewire.conf", "pipewire-pulse.conf"}) {
        const std::string vm = ordner + name + ".d/vm.conf";
        unlink((wie_in_einer_vm_ ? ordner + name : vm).c_str());
        if (wie_in_einer_vm_) {
            mkdir((ordner + name + ".d").c_str(), 0700);
            std::ofstream(vm)
                << (name == "pipewire.conf"
                        ? "context.properties = { default.clock.min-quantum = 1024 }\n"
                        : "pulse.properties = { pulse.min.quantum = 1024/48000 }\n");
            continue;
        }
        std::ifstream ein("/usr/share/pipewire/" + name);
        std::string text((std::istreambuf_iterator<char>(ein)), std::istreambuf_iterator<char>());
        for (const auto& [alt, neu] :
             {std::pair<std::string, std::string>{"vm.overrides", "vm.aus"},
              {"cpu.vm.name = !null", "cpu.vm.name = \"keine\""}}) {
            for (size_t stelle = text.find(alt); stelle != std::string::npos;
                 stelle = text.find(alt, stelle + neu.size())) {
                text.replace(stelle, alt.size(), neu);
            }
        }
        std::ofstream(ordner + name) << text;
    }
}

void tonserver::umgebung_setzen() const {
    for (const auto& [name, wert] : umgebung()) {
        setenv(name.c_str(), wert.c_str(), 1);
    }
}

bool tonserver::starten() {
    // What a server killed before left behind would keep the next one from
    // starting (a pid file whose number another process has taken since).
    for (const char* rest :
         {"/native", "/pulse/native", "/pulse/pid", "/pipewire-0", "/pipewire-0.lock"}) {
        unlink((ordner_ + rest).c_str());
    }
    // Nothing of a desktop's own servers: its runtime folder, its bus, a
    // PipeWire named for it.
    std::map<std::string, std::string> env = {
        {"HOME", ordner_},
        {"XDG_RUNTIME_DIR", ordner_},
        {"XDG_CONFIG_HOME", ordner_ + "/config"},
        {"XDG_STATE_HOME", ordner_ + "/state"},
        {"PULSE_RUNTIME_PATH", ordner_ + "/pulse"},
        {"PIPEWIRE_RUNTIME_DIR", ordner_},
        {"PIPEWIRE_REMOTE", "pipewire-0"},
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + ordner_ + "/bus"}};
    const std::string pactl = "PULSE_SERVER=" + adresse() + " pactl ";
    if (art_ == art::pulseaudio) {
        server_.push_back(std::make_unique<prozess>(
            std::vector<std::string>{
                "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                "--log-target=stderr", "--log-level=error", "-L",
                "module-null-sink sink_name=hoerer rate=44100", "-L",
                // As on a desktop: a sink nobody plays to sleeps.
                "module-suspend-on-idle", "-L",
                "module-native-protocol-unix auth-anonymous=1 socket=" + ordner_ + "/native"},
            env));
    } else {
        konfigurieren();
        for (const char* programm : {"pipewire", "wireplumber", "pipewire-pulse"}) {
            server_.push_back(std::make_unique<prozess>(std::vector<std::string>{programm}, env,
                                                        ordner_ + "/" + programm + ".log"));
            // The others connect to the first one's socket: it must be there.
            if (server_.size() == 1 && !warte_bis(10, [&] {
                    return server_[0]->laeuft() && da(ordner_ + "/pipewire-0");
                })) {
                return false;
            }
        }
        const bool pulse_da = warte_bis(10, [&] {
            return server_.back()->laeuft() && !ausfuehren(pactl + "info 2>/dev/null").empty();
        });
        if (!pulse_da || ausfuehren(pactl + "load-module module-null-sink sink_name=hoerer " +
                                    "rate=44100 2>/dev/null")
                             .empty()) {
            return false;
        }
        ausfuehren(pactl + "set-default-sink hoerer 2>/dev/null");
    }
    return warte_bis(10, [&] {
        for (const auto& p : server_) {
            if (!p->laeuft()) {
                return false;
            }
        }
        return ausfuehren(pactl + "info 2>/dev/null").find("Default Sink: hoerer") !=
               std::string::npos;
    });
}

bool tonserver::aufnahme_starten(const std::string& datei) {
    zeuge_ = std::make_unique<zeuge>(ordner_, umgebung(), datei);
    recorder_ = std::make_unique<prozess>(
        std::vector<std::string>{"parec", "--raw", "--format=s16le", "--rate=44100", "--channels=1",
                                 "--latency-msec=20", "-d", "hoerer.monitor"},
        umgebung(), datei);
    // The monitor delivers only after a while (about 1.5 s here) and drops
    // what came before; wait until a quarter second of samples has arrived
    // and the witness is heard, so that the recording runs steadily with
    // the witness in it before anything plays.
    return warte_bis(10, [&] {
        struct stat info {};
        if (!recorder_->laeuft() || stat(datei.c_str(), &info) != 0 ||
            info.st_size < 44100 * 2 / 4) {
            return false;
        }
        std::ifstream ein(datei, std::ios::binary);
        ein.seekg(-64, std::ios::end);
        char ende[64] = {};
        ein.read(ende, sizeof ende);
        return std::any_of(std::begin(ende), std::end(ende), [](char c) { return c != 0; });
    });
}

void tonserver::aufnahme_beenden() {
    if (recorder_) {
        recorder_->beenden(SIGINT);
        recorder_.reset();
    }
    zeuge_.reset();
}

void tonserver::beenden(int signal) {
    for (auto it = server_.rbegin(); it != server_.rend(); ++it) {
        // A stopped process takes its signal only once it runs again.
        kill((*it)->pid(), SIGCONT);
        (*it)->beenden(signal);
    }
    server_.clear();
    bereit_ = false;
}

void prozess_anhalten(pid_t pid) {
    kill(pid, SIGSTOP);
    warte_bis(2, [pid] { return steht(pid); });
}

void tonserver::anhalten() {
    for (const auto& p : server_) {
        prozess_anhalten(p->pid());
    }
}

void tonserver::fortsetzen() {
    for (const auto& p : server_) {
        kill(p->pid(), SIGCONT);
    }
}

bool tonserver::neu_starten() {
    aufnahme_beenden();
    beenden(SIGTERM);
    bereit_ = starten();
    return bereit_;
}

std::vector<pid_t> tonserver::prozesse() const {
    std::vector<pid_t> pids;
    for (const auto& p : server_) {
        pids.push_back(p->pid());
    }
    return pids;
}

std::string tonserver::verkorkt(const std::string& anwendung) const {
    std::istringstream liste(
        ausfuehren("PULSE_SERVER=" + adresse() + " pactl list sink-inputs 2>/dev/null"));
    std::string ergebnis, korken;
    for (std::string zeile; std::getline(liste, zeile);) {
        if (zeile.find("Corked:") != std::string::npos) {
            korken = zeile.find("yes") != std::string::npos ? "yes" : "no";
        }
        if (zeile.find("application.name = \"" + anwendung + "\"") != std::string::npos) {
            ergebnis = korken;
        }
    }
    return ergebnis;
}
