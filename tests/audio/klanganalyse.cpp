// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/audio/klanganalyse.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <fstream>
#include <functional>

namespace klanganalyse {

namespace {

constexpr double pi = 3.14159265358979323846;

double hann(size_t i, size_t n) {
    return 0.5 - 0.5 * std::cos(2 * pi * i / (n - 1));
}

void fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) {
            j ^= bit;
        }
        j ^= bit;
        if (i < j) {
            std::swap(a[i], a[j]);
        }
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w = std::polar(1.0, -2 * pi / len);
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> wk = 1;
            for (size_t k = 0; k < len / 2; ++k) {
                const auto u = a[i + k], v = a[i + k + len / 2] * wk;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                wk *= w;
            }
        }
    }
}

// Energy at one frequency over [anfang, anfang + n), Hann-windowed (Goertzel).
double energie(const signal& s, size_t anfang, size_t n, double f) {
    const double k = 2 * std::cos(2 * pi * f / s.rate);
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < n && anfang + i < s.proben.size(); ++i) {
        const double s0 = s.proben[anfang + i] * hann(i, n) + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - k * s1 * s2;
}

}  // namespace

signal lies_s16(const std::string& pfad, int rate, int kanaele) {
    signal s;
    s.rate = rate;
    std::ifstream datei(pfad, std::ios::binary);
    std::vector<int16_t> rahmen(static_cast<size_t>(kanaele));
    while (datei.read(reinterpret_cast<char*>(rahmen.data()),
                      static_cast<std::streamsize>(rahmen.size() * sizeof(int16_t)))) {
        double summe = 0;
        for (int16_t probe : rahmen) {
            summe += probe;
        }
        s.proben.push_back(static_cast<float>(summe / kanaele / 32768.0));
    }
    return s;
}

double frequenz(double t) {
    return 440.0 * std::pow(2.0, (t - 69) / 12);
}

double taste(double f) {
    return 69 + 12 * std::log2(f / 440.0);
}

double spektraler_grundton(const signal& s, double von, double laenge, double fmin, double fmax) {
    const size_t anfang = std::min(s.index(von), s.proben.size());
    const size_t n = std::min(s.index(laenge), s.proben.size() - anfang);
    if (n < 16) {
        return 0;
    }
    size_t groesse = 1;
    while (groesse < 4 * n) {
        groesse <<= 1;  // zero-padded for a finer grid
    }
    std::vector<std::complex<double>> puffer(groesse);
    for (size_t i = 0; i < n; ++i) {
        puffer[i] = s.proben[anfang + i] * hann(i, n);
    }
    fft(puffer);
    const double bin = static_cast<double>(s.rate) / groesse;
    const size_t k_min = std::max<size_t>(2, static_cast<size_t>(fmin / bin));
    const size_t k_max = std::min(groesse / 2 - 2, static_cast<size_t>(fmax / bin));
    std::vector<double> betrag(k_max + 2);
    double groesster = 0;
    for (size_t k = k_min - 1; k <= k_max + 1; ++k) {
        betrag[k] = std::abs(puffer[k]);
        if (k >= k_min && k <= k_max) {
            groesster = std::max(groesster, betrag[k]);
        }
    }
    if (groesster <= 0) {
        return 0;
    }
    // A fundamental has harmonics: a low peak without any (a piano's
    // soundboard thump) is not taken for the pitch.
    const auto hat_obertoene = [&](size_t k) {
        for (size_t h = 2; h <= 4; ++h) {
            const size_t mitte = h * k, rand = std::max<size_t>(1, mitte / 50);
            for (size_t j = mitte - rand; j <= mitte + rand && j < groesse / 2; ++j) {
                if (std::abs(puffer[j]) >= groesster / 20) {
                    return true;
                }
            }
        }
        return false;
    };
    for (size_t k = k_min; k <= k_max; ++k) {
        if (betrag[k] >= groesster / 10 && betrag[k] >= betrag[k - 1] &&
            betrag[k] > betrag[k + 1] && (betrag[k] == groesster || hat_obertoene(k))) {
            const double a = std::log(betrag[k - 1] + 1e-12), b = std::log(betrag[k]),
                         c = std::log(betrag[k + 1] + 1e-12);
            const double nenner = a - 2 * b + c;
            return (k + (nenner != 0 ? 0.5 * (a - c) / nenner : 0)) * bin;
        }
    }
    return 0;
}

double pegel(const signal& s, double von, double laenge) {
    const size_t anfang = std::min(s.index(von), s.proben.size());
    const size_t ende = std::min(anfang + s.index(laenge), s.proben.size());
    double summe = 0;
    for (size_t i = anfang; i < ende; ++i) {
        summe += static_cast<double>(s.proben[i]) * s.proben[i];
    }
    return ende > anfang ? std::sqrt(summe / (ende - anfang)) : 0;
}

namespace {

// Times in seconds where the spectral flux peaks well above its typical
// level, at least `abstand` seconds apart: the largest of the peaks that
// `zaehlt` takes within that distance (a peak it does not take hides
// none).
std::vector<double> flussspitzen(const signal& s, double abstand,
                                 const std::function<bool(double)>& zaehlt) {
    const size_t n = 1024, schritt = 256;
    std::vector<double> fluss, zeiten_der_rahmen;
    std::vector<double> vorher(n / 2, std::log(0.01));
    double naht_ende = -1;
    std::vector<std::complex<double>> puffer(n);
    for (size_t anfang = 0; anfang + n <= s.proben.size(); anfang += schritt) {
        // A frame across a mended dropout counts nothing and is no "before":
        // the first frame after it is compared with the last one before, so
        // that a note which entered within the dropout is heard where the
        // sound comes back, and the same note sounding on is not.
        const double von = static_cast<double>(anfang) / s.rate;
        const double bis = static_cast<double>(anfang + n) / s.rate;
        bool naht = false;
        for (const auto& [luecke_von, luecke_bis] : s.geflickt) {
            if (luecke_von < bis && luecke_bis > von) {
                naht = true;
                naht_ende = std::max(naht_ende, luecke_bis);
            }
        }
        fluss.push_back(0.0);
        // The frame's middle, where the new energy enters; after a dropout,
        // where the sound came back.
        zeiten_der_rahmen.push_back(naht_ende >= 0 ? naht_ende : (von + bis) / 2);
        if (naht) {
            continue;
        }
        naht_ende = -1;
        for (size_t i = 0; i < n; ++i) {
            puffer[i] = s.proben[anfang + i] * hann(i, n);
        }
        fft(puffer);
        double summe = 0;
        for (size_t k = 1; k < n / 2; ++k) {
            // Below a floor a bin counts as silent, so that the step from
            // digital silence to the faintest noise is no onset.
            const double betrag = std::log(std::max(std::abs(puffer[k]), 0.01));
            summe += std::max(0.0, betrag - vorher[k]);
            vorher[k] = betrag;
        }
        // The first frame has nothing before it: a recording that begins in
        // the middle of a sound is no onset.
        fluss.back() = anfang == 0 ? 0.0 : summe;
    }
    if (fluss.empty()) {
        return {};
    }
    // A peak well above the typical flux and not far below the largest
    // that counts, the largest that counts within `abstand`.
    std::vector<double> sortiert = fluss;
    std::sort(sortiert.begin(), sortiert.end());
    const double ueblich = sortiert[sortiert.size() / 2] * 4;
    const double rahmen_dauer = static_cast<double>(schritt) / s.rate;
    const size_t umkreis = static_cast<size_t>(abstand / rahmen_dauer);
    const auto zeit = [&](size_t i) { return zeiten_der_rahmen[i]; };
    std::vector<bool> gilt(fluss.size());
    double groesster = 0;
    for (size_t i = 1; i < fluss.size(); ++i) {
        gilt[i] = fluss[i] >= ueblich && zaehlt(zeit(i));
        groesster = gilt[i] ? std::max(groesster, fluss[i]) : groesster;
    }
    for (size_t i = 1; i < fluss.size(); ++i) {
        gilt[i] = gilt[i] && fluss[i] >= groesster * 0.2;
    }
    std::vector<double> zeiten;
    for (size_t i = 1; i < fluss.size(); ++i) {
        const size_t a = i > umkreis ? i - umkreis : 0, b = std::min(fluss.size(), i + umkreis + 1);
        bool groesste = gilt[i];
        for (size_t j = a; j < b && groesste; ++j) {
            groesste = !(gilt[j] && fluss[j] > fluss[i]);
        }
        if (groesste) {
            zeiten.push_back(zeit(i));
        }
    }
    return zeiten;
}

}  // namespace

std::vector<double> einsaetze(const signal& s, double abstand) {
    return flussspitzen(s, abstand, [](double) { return true; });
}

std::vector<double> noteneinsaetze(const signal& s) {
    // A change of the sound after which it is quieter (a chord's release,
    // a change within a note as it sounds on) is no entry, and hides none
    // near it even where it changes the spectrum more than the entry did.
    return flussspitzen(s, 0.3, [&s](double e) {
        const double nachher = pegel(s, e, 0.08);
        return nachher > 0.005 && nachher > pegel(s, e - 0.1, 0.08);
    });
}

std::vector<double> luecken(const signal& s, double mindestens) {
    const size_t kuerzeste = std::max<size_t>(1, s.index(mindestens));
    std::vector<double> stellen;
    size_t lauf = 0;
    for (size_t i = 0; i <= s.proben.size(); ++i) {
        if (i < s.proben.size() && s.proben[i] == 0.0f) {
            ++lauf;
            continue;
        }
        if (lauf >= kuerzeste) {
            const double anfang = static_cast<double>(i - lauf) / s.rate;
            const double ende = static_cast<double>(i) / s.rate;
            // Sound on both sides: a gap, not the silence before or after a phrase.
            if (pegel(s, anfang - 0.03, 0.03) > 0.002 && pegel(s, ende, 0.03) > 0.002) {
                stellen.push_back(anfang);
            }
        }
        lauf = 0;
    }
    return stellen;
}

void luecken_flicken(signal& s) {
    for (const double anfang : luecken(s)) {
        const size_t von = s.index(anfang + 0.5 / s.rate);
        size_t bis = von;
        while (bis < s.proben.size() && s.proben[bis] == 0.0f) {
            ++bis;
        }
        const size_t stueck = std::min(von, s.index(0.05));
        for (size_t i = von; i < bis && stueck > 0; ++i) {
            s.proben[i] = s.proben[i - stueck];
        }
        s.geflickt.emplace_back(anfang, static_cast<double>(bis) / s.rate);
    }
}

int neue_taste(const signal& s, double zeit, double laenge, int von, int bis) {
    const size_t n = s.index(laenge);
    const size_t nachher = s.index(zeit + 0.05);
    const double vorher_zeit = std::max(0.0, zeit - 0.05 - laenge);
    const size_t vorher = s.index(vorher_zeit);
    std::vector<double> gewinn;
    for (int t = von; t <= bis; ++t) {
        const double f = frequenz(t);
        gewinn.push_back(std::sqrt(energie(s, nachher, n, f)) -
                         std::sqrt(energie(s, vorher, n, f)));
    }
    // The largest gain may sit on a harmonic of the new note (its octave,
    // twelfth, double octave or the major third above that): then the
    // fundamental below it has gained clearly too.
    const auto groesster = std::max_element(gewinn.begin(), gewinn.end());
    const int spitze = von + static_cast<int>(groesster - gewinn.begin());
    int taste = spitze;
    for (int abstand : {12, 19, 24, 28}) {
        const int grund = spitze - abstand;
        if (grund >= von && gewinn[grund - von] >= *groesster / 3) {
            taste = grund;
        }
    }
    return taste;
}

}  // namespace klanganalyse
