// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/e2e/zeuge.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace {

constexpr int rate = 44100;
constexpr int16_t pegel = 327;  // a hundredth of full scale, far below any note
// Stretches of one value this long are loss, not a waveform passing by.
constexpr size_t kuerzester_ausfall = 16;
constexpr size_t nachklang = 64;
// What a lost stretch may be, and how far from a note's entry, for the take
// to judge the program all the same (seconds).
constexpr double kurzer_ausfall = 0.02;
constexpr double abstand_zum_einsatz = 0.1;
// A thread of ordinary priority that wakes this much later than it asked
// was held by the machine (a quiet one here: at most 5 ms). Held this long
// in all, on one core, within this close of a dropout (seconds, the clocks
// of recording and thread agreeing to a few hundredths), the machine could
// drain much of the program's buffer: the dropout follows from it. A busy
// host holds a core in runs of shorter stalls as well as in one long one.
constexpr double kleinste_stockung = 0.003;
constexpr double stockung = 0.008;
constexpr double naehe_zur_stockung = 0.15;
// A server that lost a cycle may take the next from the program's stream
// short: a dropout that begins this soon after the loss is the server's.
constexpr double nach_dem_ausfall = 0.02;

using strecken = std::vector<std::pair<double, double>>;  // start and length (s)

// True when `zeit` lies within the stretch, widened by `vorher` before it
// and `nachher` after it; or within one of the stretches.
bool nahe(double zeit, const std::pair<double, double>& s, double vorher, double nachher) {
    return zeit > s.first - vorher && zeit < s.first + s.second + nachher;
}
bool nahe(double zeit, const strecken& stellen, double vorher, double nachher) {
    return std::any_of(stellen.begin(), stellen.end(),
                       [=](const auto& s) { return nahe(zeit, s, vorher, nachher); });
}

std::string aufzaehlung(const strecken& stellen) {
    std::ostringstream text;
    for (const auto& [anfang, laenge] : stellen) {
        text << " " << laenge * 1000 << " ms at " << anfang << " s;";
    }
    return text.str();
}

}  // namespace

zeuge::zeuge(const std::string& ordner, const std::map<std::string, std::string>& umgebung,
             std::string aufnahme)
    : rohr_(ordner + "/zeuge.fifo"), aufnahme_(std::move(aufnahme)) {
    // One on each core: a virtual machine's host can hold one core while
    // the other runs on.
    cpu_set_t kerne;
    CPU_ZERO(&kerne);
    sched_getaffinity(0, sizeof kerne, &kerne);
    for (int kern = 0; kern < CPU_SETSIZE; ++kern) {
        if (!CPU_ISSET(kern, &kerne)) {
            continue;
        }
        waechter_.emplace_back([this, kern] {
            using uhr = std::chrono::steady_clock;
            while (!aus_) {
                const auto vorher = uhr::now();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                const double spaeter =
                    std::chrono::duration<double>(uhr::now() - vorher).count() - 0.001;
                if (spaeter >= kleinste_stockung) {
                    const std::lock_guard<std::mutex> sperre(notiz_);
                    stockungen_.push_back({vorher, spaeter, kern});
                }
            }
        });
        cpu_set_t nur{};
        CPU_SET(kern, &nur);
        pthread_setaffinity_np(waechter_.back().native_handle(), sizeof nur, &nur);
    }
    unlink(rohr_.c_str());
    mkfifo(rohr_.c_str(), 0600);
    signal(SIGPIPE, SIG_IGN);  // a write after pacat has gone fails instead
    schreiber_ = std::thread([this] {
        // Opens once pacat has opened its end; never blocks in a write, so
        // that a frozen server cannot hold the test.
        const int fd = open(rohr_.c_str(), O_WRONLY);
        if (fd < 0) {
            return;
        }
        fcntl(fd, F_SETFL, O_NONBLOCK);
        const std::vector<int16_t> block(441, pegel);
        const char* daten = reinterpret_cast<const char*>(block.data());
        const size_t groesse = block.size() * sizeof(int16_t);
        size_t versatz = 0;
        while (!aus_) {
            const ssize_t n = write(fd, daten + versatz, groesse - versatz);
            if (n > 0) {
                versatz = (versatz + static_cast<size_t>(n)) % groesse;
            } else if (n < 0 && errno != EAGAIN) {
                break;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        close(fd);
    });
    // Started after the writer: opening the pipe waits for both ends, and
    // the spawn waits for pacat's opening.
    spieler_ = std::make_unique<prozess>(
        std::vector<std::string>{"pacat", "--raw", "--format=s16le", "--rate=44100", "--channels=1",
                                 "--latency-msec=100", "-d", "hoerer"},
        umgebung, "", rohr_);
}

zeuge::~zeuge() {
    // The recording ended just before: each stall is told by how long
    // before that end it began.
    const auto ende = std::chrono::steady_clock::now();
    aus_ = true;
    // A writer still waiting for pacat to open the pipe is let go.
    const int fd = open(rohr_.c_str(), O_RDONLY | O_NONBLOCK);
    schreiber_.join();
    if (fd >= 0) {
        close(fd);
    }
    spieler_->beenden(SIGTERM);
    unlink(rohr_.c_str());
    for (std::thread& waechter : waechter_) {
        waechter.join();
    }
    std::ofstream aus(aufnahme_ + ".stockungen");
    for (const auto& [anfang, laenge, kern] : stockungen_) {
        aus << std::chrono::duration<double>(ende - anfang).count() << ' ' << laenge << ' ' << kern
            << '\n';
    }
}

bool bezeugte_aufnahme::unbrauchbar() const {
    // A filled stretch can hide a note's entry or split one in two; a short
    // one amid a sounding note or a silence only shifts the sound by its
    // length, and that is what a busy server's lost cycle (5 ms) does.
    const std::vector<double> einsaetze = klanganalyse::noteneinsaetze(klang);
    for (const auto& [anfang, laenge] : serverausfaelle) {
        if (laenge > kurzer_ausfall) {
            return true;
        }
        // A note that entered within the lost stretch is not found as an
        // entry at all: the sound then rises across it.
        const double nachher = klanganalyse::pegel(klang, anfang + laenge, 0.08);
        if (nachher > 0.005 && nachher > klanganalyse::pegel(klang, anfang - 0.1, 0.08)) {
            return true;
        }
    }
    return std::any_of(einsaetze.begin(), einsaetze.end(), [this](double einsatz) {
        return nahe(einsatz, serverausfaelle, abstand_zum_einsatz, abstand_zum_einsatz);
    });
}

bool bezeugte_aufnahme::luecken_erklaert(const std::vector<double>& luecken) const {
    return std::all_of(luecken.begin(), luecken.end(), [this](double luecke) {
        const bool gehalten =
            std::any_of(stockungen.begin(), stockungen.end(), [luecke](const auto& kern) {
                double zusammen = 0;
                for (const auto& stelle : kern.second) {
                    if (nahe(luecke, stelle, naehe_zur_stockung, naehe_zur_stockung)) {
                        zusammen += stelle.second;
                    }
                }
                return zusammen >= stockung;
            });
        return gehalten || nahe(luecke, serverausfaelle, 0.0, nach_dem_ausfall);
    });
}

std::string bezeugte_aufnahme::stockungsbericht(const std::vector<double>& luecken) const {
    std::ostringstream text;
    if (!luecken.empty()) {
        text << "dropouts at";
        for (const double luecke : luecken) {
            text << " " << luecke << " s";
        }
        text << "; ";
    }
    text << "the machine held a thread of the test";
    if (stockungen.empty()) {
        text << " never";
    }
    for (const auto& [kern, stellen] : stockungen) {
        text << " on core " << kern << ":" << aufzaehlung(stellen);
    }
    return text.str();
}

std::string bezeugte_aufnahme::bericht() const {
    std::ostringstream text;
    text << "the sound server lost its mix (the test's witness included) " << serverausfaelle.size()
         << " times:" << aufzaehlung(serverausfaelle);
    return text.str();
}

bezeugte_aufnahme bezeugt_lesen(const std::string& datei) {
    std::ifstream ein(datei, std::ios::binary);
    const std::string roh((std::istreambuf_iterator<char>(ein)), {});
    std::vector<int16_t> proben(roh.size() / 2);
    for (size_t i = 0; i < proben.size(); ++i) {
        proben[i] = static_cast<int16_t>(static_cast<uint8_t>(roh[2 * i]) |
                                         static_cast<uint8_t>(roh[2 * i + 1]) << 8);
    }
    // The recording begins with the witness alone; servers scale it by
    // their channel mapping, so its level is read, not assumed.
    std::map<int16_t, int> haeufigkeit;
    for (size_t i = 0; i < std::min<size_t>(proben.size(), rate / 4); ++i) {
        ++haeufigkeit[proben[i]];
    }
    int16_t zeugenpegel = 0;
    int meiste = 0;
    for (const auto& [wert, anzahl] : haeufigkeit) {
        if (wert != 0 && anzahl > meiste) {
            zeugenpegel = wert;
            meiste = anzahl;
        }
    }

    bezeugte_aufnahme a;
    a.klang.rate = rate;
    // Runs of one value: the program's sound never stands still, so a run
    // is the witness alone (the program is quiet, or its stream ran dry),
    // the last trace of a fading note just by it, or the server lost its
    // mix wholly (zeros) or in part (a level far from the witness's).
    size_t lauf = 1;
    for (size_t i = 1; i <= proben.size(); ++i) {
        if (i < proben.size() && proben[i] == proben[i - 1]) {
            ++lauf;
            continue;
        }
        const size_t anfang = i - lauf;
        const int16_t wert = proben[anfang];
        lauf = 1;
        const bool fern = std::abs(wert - zeugenpegel) > std::abs(zeugenpegel) / 4;
        if (!fern || (wert != 0 && i - anfang < kuerzester_ausfall)) {
            continue;
        }
        if (anfang == 0 || i == proben.size()) {
            // Before the witness came or after it went: nothing was lost.
            // (The server's resamplers ring for a moment where its sound
            // starts or stops: that goes with it.)
            const size_t von = anfang == 0 ? 0 : anfang - std::min(anfang, nachklang);
            const size_t bis = anfang == 0 ? std::min(proben.size(), i + nachklang) : i;
            std::fill(proben.begin() + static_cast<long>(von),
                      proben.begin() + static_cast<long>(bis), zeugenpegel);
            i = std::max(i, bis);
            lauf = 1;
        } else if (i - anfang >= kuerzester_ausfall) {
            a.serverausfaelle.emplace_back(static_cast<double>(anfang) / rate,
                                           static_cast<double>(i - anfang) / rate);
            // With the ringing around it, it is filled with what came just
            // before.
            const size_t von = anfang > nachklang ? anfang - nachklang : 0;
            const size_t bis = std::min(proben.size(), i + nachklang);
            const size_t laenge = bis - von;
            for (size_t k = von; k < bis; ++k) {
                proben[k] = k >= laenge ? proben[k - laenge] : zeugenpegel;
            }
            a.klang.geflickt.emplace_back(static_cast<double>(von) / rate,
                                          static_cast<double>(bis) / rate);
            i = bis;  // the filled stretch is not looked at again
        }
    }
    std::ifstream stockungen(datei + ".stockungen");
    double vor_dem_ende = 0;
    double laenge = 0;
    int kern = 0;
    while (stockungen >> vor_dem_ende >> laenge >> kern) {
        a.stockungen[kern].emplace_back(static_cast<double>(proben.size()) / rate - vor_dem_ende,
                                        laenge);
    }
    a.klang.proben.reserve(proben.size());
    for (const int16_t p : proben) {
        a.klang.proben.push_back(static_cast<float>(p - zeugenpegel) / 32768.0f);
    }
    return a;
}
