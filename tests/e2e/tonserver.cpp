#include "tests/e2e/tonserver.h"

#include <signal.h>
#include <sys/stat.h>

tonserver::tonserver(const std::string& ordner) : ordner_(ordner) {
    mkdir(ordner_.c_str(), 0700);
    server_ = std::make_unique<prozess>(
        std::vector<std::string>{
            "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
            "--log-target=stderr", "--log-level=error", "-L",
            "module-null-sink sink_name=hoerer rate=44100", "-L",
            "module-native-protocol-unix auth-anonymous=1 socket=" + ordner_ + "/native"},
        std::map<std::string, std::string>{{"HOME", ordner_},
                                           {"XDG_RUNTIME_DIR", ordner_},
                                           {"PULSE_RUNTIME_PATH", ordner_ + "/pulse"}});
    const std::string frage = "PULSE_SERVER=" + adresse() + " pactl info 2>/dev/null";
    bereit_ = warte_bis(10, [&] {
        return server_->laeuft() &&
               ausfuehren(frage).find("Default Sink: hoerer") != std::string::npos;
    });
}

tonserver::~tonserver() {
    aufnahme_beenden();
    if (server_) {
        server_->beenden(SIGTERM);
    }
}

std::map<std::string, std::string> tonserver::umgebung() const {
    return {{"PULSE_SERVER", adresse()}, {"XDG_RUNTIME_DIR", ordner_}, {"HOME", ordner_}};
}

bool tonserver::aufnahme_starten(const std::string& datei) {
    recorder_ = std::make_unique<prozess>(
        std::vector<std::string>{"parec", "--raw", "--format=s16le", "--rate=44100", "--channels=1",
                                 "--latency-msec=20", "-d", "hoerer.monitor"},
        umgebung(), datei);
    // The monitor delivers only after a while (about 1.5 s here) and drops
    // what came before; wait until a quarter second of samples has arrived,
    // so that the recording runs steadily before anything plays.
    return warte_bis(10, [&] {
        struct stat info {};
        return recorder_->laeuft() && stat(datei.c_str(), &info) == 0 &&
               info.st_size >= 44100 * 2 / 4;
    });
}

void tonserver::aufnahme_beenden() {
    if (recorder_) {
        recorder_->beenden(SIGINT);
        recorder_.reset();
    }
}
