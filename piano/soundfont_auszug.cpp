// SPDX-License-Identifier: GPL-3.0-or-later
#include "piano/soundfont_auszug.h"

#include <fluidsynth.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace kompas {

namespace {

// The tables of the preset data in their order, with the length of their
// records (SoundFont 2.04, section 7); the last record of each ends it.
struct tabellenart {
    char kennung[5];
    size_t satz;
};
constexpr tabellenart tabellenarten[] = {{"phdr", 38}, {"pbag", 4},  {"pmod", 10},
                                         {"pgen", 4},  {"inst", 22}, {"ibag", 4},
                                         {"imod", 10}, {"igen", 4},  {"shdr", 46}};
enum { phdr, pbag, pmod, pgen, inst, ibag, imod, igen, shdr, tabellen };

// Where a preset's record names its program, its bank and its first zone
// (bag), and an instrument's record its first zone.
constexpr size_t phdr_programm = 20;
constexpr size_t phdr_bank = 22;
constexpr size_t phdr_bag = 24;
constexpr size_t inst_bag = 20;
// The generators that name an instrument and a sample.
constexpr uint16_t gen_instrument = 41;
constexpr uint16_t gen_sample = 53;
// A sample's partner in a stereo pair, and its type.
constexpr size_t shdr_partner = 42;
constexpr size_t shdr_typ = 44;
constexpr uint16_t typ_mono = 1;

// More preset data than any General MIDI font has: a larger "pdta" list is
// no SoundFont worth reading this way.
constexpr uint32_t hoechstens = 64u << 20;

uint16_t wort(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t doppelwort(const uint8_t* p) {
    return wort(p) | static_cast<uint32_t>(wort(p + 2)) << 16;
}

void wort_setzen(uint8_t* p, uint32_t w) {
    p[0] = static_cast<uint8_t>(w);
    p[1] = static_cast<uint8_t>(w >> 8);
}

void doppelwort_setzen(uint8_t* p, uint32_t w) {
    wort_setzen(p, w);
    wort_setzen(p + 2, w >> 16);
}

struct tabelle {
    const uint8_t* daten = nullptr;
    size_t satz = 0;
    size_t anzahl = 0;  // the terminal record included
    const uint8_t* operator[](size_t i) const { return daten + i * satz; }
};

// One level of the preset data: the presets or the instruments, with their
// zones and the zones' modulators and generators. `verweis` is the generator
// that names an item of the level below.
struct ebene {
    tabelle koepfe, bags, mods, gens;
    size_t bag_feld;
    uint16_t verweis;

    // The zones of item k, checked against the tables: false if any index
    // lies outside them.
    bool zonen(size_t k, size_t& von, size_t& bis) const {
        if (k + 1 >= koepfe.anzahl) {
            return false;
        }
        von = wort(koepfe[k] + bag_feld);
        bis = wort(koepfe[k + 1] + bag_feld);
        return von <= bis && bis < bags.anzahl;
    }
    bool inhalt(size_t zone, size_t& gen_von, size_t& gen_bis, size_t& mod_von,
                size_t& mod_bis) const {
        gen_von = wort(bags[zone]);
        gen_bis = wort(bags[zone + 1]);
        mod_von = wort(bags[zone] + 2);
        mod_bis = wort(bags[zone + 1] + 2);
        return gen_von <= gen_bis && gen_bis <= gens.anzahl && mod_von <= mod_bis &&
               mod_bis <= mods.anzahl;
    }

    // What the items `welche` name of the level below, which has `unten`
    // items; nothing if an index does not fit.
    std::optional<std::set<uint16_t>> verweise(const std::vector<uint16_t>& welche,
                                               size_t unten) const {
        std::set<uint16_t> genannt;
        for (uint16_t k : welche) {
            size_t von = 0, bis = 0;
            if (!zonen(k, von, bis)) {
                return std::nullopt;
            }
            for (size_t z = von; z < bis; ++z) {
                size_t g0 = 0, g1 = 0, m0 = 0, m1 = 0;
                if (!inhalt(z, g0, g1, m0, m1)) {
                    return std::nullopt;
                }
                for (size_t g = g0; g < g1; ++g) {
                    if (wort(gens[g]) == verweis) {
                        const uint16_t was = wort(gens[g] + 2);
                        if (was >= unten) {
                            return std::nullopt;
                        }
                        genannt.insert(was);
                    }
                }
            }
        }
        return genannt;
    }

    // The tables of this level with the items `welche` alone, their
    // references to the level below renumbered by `neu`. Each table ends in
    // its terminal record, as the standard asks.
    struct neu_geschrieben {
        std::vector<uint8_t> koepfe, bags, mods, gens;
    };
    neu_geschrieben schreiben(const std::vector<uint16_t>& welche,
                              const std::map<uint16_t, uint16_t>& neu) const {
        neu_geschrieben aus;
        auto& [k_aus, b_aus, m_aus, g_aus] = aus;
        const auto anhaengen = [](std::vector<uint8_t>& v, const uint8_t* von, size_t laenge) {
            v.insert(v.end(), von, von + laenge);
            return v.size() - laenge;
        };
        const auto bag_schreiben = [&] {
            std::vector<uint8_t> bag(bags.satz);
            wort_setzen(&bag[0], static_cast<uint32_t>(g_aus.size() / gens.satz));
            wort_setzen(&bag[2], static_cast<uint32_t>(m_aus.size() / mods.satz));
            anhaengen(b_aus, bag.data(), bag.size());
        };
        for (uint16_t k : welche) {
            const size_t stelle = anhaengen(k_aus, koepfe[k], koepfe.satz);
            wort_setzen(&k_aus[stelle + bag_feld], static_cast<uint32_t>(b_aus.size() / bags.satz));
            size_t von = 0, bis = 0;
            zonen(k, von, bis);
            for (size_t z = von; z < bis; ++z) {
                size_t g0 = 0, g1 = 0, m0 = 0, m1 = 0;
                inhalt(z, g0, g1, m0, m1);
                bag_schreiben();
                anhaengen(m_aus, mods[m0], (m1 - m0) * mods.satz);
                for (size_t g = g0; g < g1; ++g) {
                    const size_t gen = anhaengen(g_aus, gens[g], gens.satz);
                    if (wort(gens[g]) == verweis) {
                        wort_setzen(&g_aus[gen + 2], neu.at(wort(gens[g] + 2)));
                    }
                }
            }
        }
        const size_t ende = anhaengen(k_aus, koepfe[koepfe.anzahl - 1], koepfe.satz);
        wort_setzen(&k_aus[ende + bag_feld], static_cast<uint32_t>(b_aus.size() / bags.satz));
        bag_schreiben();
        m_aus.resize(m_aus.size() + mods.satz);
        g_aus.resize(g_aus.size() + gens.satz);
        return aus;
    }
};

std::map<uint16_t, uint16_t> neu_nummeriert(const std::set<uint16_t>& behalten) {
    std::map<uint16_t, uint16_t> neu;
    for (uint16_t alt : behalten) {
        neu.emplace(alt, static_cast<uint16_t>(neu.size()));
    }
    return neu;
}

// The preset data of `pdta` (the list's content) with the preset alone.
std::optional<std::vector<uint8_t>> preset_daten(const std::vector<uint8_t>& pdta, int bank,
                                                 int programm) {
    tabelle t[tabellen];
    size_t stelle = 0;
    for (int i = 0; i < tabellen; ++i) {
        if (stelle + 8 > pdta.size() ||
            std::memcmp(&pdta[stelle], tabellenarten[i].kennung, 4) != 0) {
            return std::nullopt;
        }
        const uint32_t laenge = doppelwort(&pdta[stelle + 4]);
        if (laenge > pdta.size() - stelle - 8 || laenge % tabellenarten[i].satz != 0 ||
            laenge == 0) {
            return std::nullopt;
        }
        t[i] = {&pdta[stelle + 8], tabellenarten[i].satz, laenge / tabellenarten[i].satz};
        stelle += 8 + laenge;
    }
    const ebene presets{t[phdr], t[pbag], t[pmod], t[pgen], phdr_bag, gen_instrument};
    const ebene instrumente{t[inst], t[ibag], t[imod], t[igen], inst_bag, gen_sample};

    std::vector<uint16_t> preset;
    for (size_t p = 0; p + 1 < t[phdr].anzahl && preset.empty(); ++p) {
        if (wort(t[phdr][p] + phdr_programm) == programm && wort(t[phdr][p] + phdr_bank) == bank) {
            preset.push_back(static_cast<uint16_t>(p));
        }
    }
    if (preset.empty()) {
        return std::nullopt;
    }
    const auto instrument_nummern = presets.verweise(preset, t[inst].anzahl - 1);
    if (!instrument_nummern) {
        return std::nullopt;
    }
    const std::vector<uint16_t> instrument_liste(instrument_nummern->begin(),
                                                 instrument_nummern->end());
    auto samples = instrumente.verweise(instrument_liste, t[shdr].anzahl - 1);
    if (!samples) {
        return std::nullopt;
    }
    // Each sample of a stereo pair with its partner, as the file pairs them.
    for (uint16_t s : std::set<uint16_t>(*samples)) {
        const uint16_t partner = wort(t[shdr][s] + shdr_partner);
        if ((wort(t[shdr][s] + shdr_typ) & 0x7FFF) != typ_mono && partner + 1u < t[shdr].anzahl) {
            samples->insert(partner);
        }
    }
    const auto neue_instrumente = neu_nummeriert(*instrument_nummern);
    const auto neue_samples = neu_nummeriert(*samples);

    auto oben = presets.schreiben(preset, neue_instrumente);
    auto unten = instrumente.schreiben(instrument_liste, neue_samples);
    std::vector<uint8_t> neu[tabellen] = {
        std::move(oben.koepfe), std::move(oben.bags),    std::move(oben.mods),
        std::move(oben.gens),   std::move(unten.koepfe), std::move(unten.bags),
        std::move(unten.mods),  std::move(unten.gens),   {}};
    for (const auto& [alt, nummer] : neue_samples) {
        neu[shdr].insert(neu[shdr].end(), t[shdr][alt], t[shdr][alt] + t[shdr].satz);
        uint8_t* satz = &neu[shdr][nummer * t[shdr].satz];
        const auto partner = neue_samples.find(wort(satz + shdr_partner));
        wort_setzen(satz + shdr_partner, partner == neue_samples.end() ? 0 : partner->second);
    }
    neu[shdr].insert(neu[shdr].end(), t[shdr][t[shdr].anzahl - 1],
                     t[shdr][t[shdr].anzahl - 1] + t[shdr].satz);

    std::vector<uint8_t> liste(12);
    std::memcpy(&liste[0], "LIST", 4);
    std::memcpy(&liste[8], "pdta", 4);
    for (int i = 0; i < tabellen; ++i) {
        const size_t kopf = liste.size();
        liste.resize(kopf + 8);
        std::memcpy(&liste[kopf], tabellenarten[i].kennung, 4);
        doppelwort_setzen(&liste[kopf + 4], static_cast<uint32_t>(neu[i].size()));
        liste.insert(liste.end(), neu[i].begin(), neu[i].end());
    }
    doppelwort_setzen(&liste[4], static_cast<uint32_t>(liste.size() - 8));
    return liste;
}

struct datei_zu {
    void operator()(FILE* f) const { std::fclose(f); }
};
using datei_zeiger = std::unique_ptr<FILE, datei_zu>;

bool lesen_ab(FILE* f, int64_t stelle, void* ziel, size_t laenge) {
    return fseeko(f, stelle, SEEK_SET) == 0 && std::fread(ziel, 1, laenge, f) == laenge;
}

// An open file as FluidSynth reads it: the piano's view of it, or the file
// itself where there is none.
struct ansicht {
    datei_zeiger datei;
    std::shared_ptr<const soundfont_auszug> auszug;
    int64_t stelle = 0;         // in the view
    int64_t datei_stelle = -1;  // the file's own position, -1 when unknown
};

// FluidSynth opens the file again to read a preset's samples: the view of
// the last file read is kept, as long as the file stays the same.
struct gelesen {
    std::string pfad;
    dev_t geraet = 0;
    ino_t knoten = 0;
    off_t groesse = 0;
    struct timespec zeit = {};
    std::shared_ptr<const soundfont_auszug> auszug;
};
std::mutex gelesen_sperre;
gelesen zuletzt;

std::shared_ptr<const soundfont_auszug> klavier_von(const char* pfad, FILE* f) {
    struct stat s;
    if (fstat(fileno(f), &s) != 0) {
        return nullptr;
    }
    std::lock_guard<std::mutex> sperre(gelesen_sperre);
    if (zuletzt.pfad != pfad || zuletzt.geraet != s.st_dev || zuletzt.knoten != s.st_ino ||
        zuletzt.groesse != s.st_size || zuletzt.zeit.tv_sec != s.st_mtim.tv_sec ||
        zuletzt.zeit.tv_nsec != s.st_mtim.tv_nsec) {
        auto auszug = auszug_lesen(pfad, 0, 0);
        zuletzt = {pfad,
                   s.st_dev,
                   s.st_ino,
                   s.st_size,
                   s.st_mtim,
                   auszug ? std::make_shared<const soundfont_auszug>(std::move(*auszug)) : nullptr};
    }
    return zuletzt.auszug;
}

void* oeffnen(const char* pfad) {
    datei_zeiger f(std::fopen(pfad, "rb"));
    if (!f) {
        return nullptr;
    }
    auto auszug = klavier_von(pfad, f.get());
    return new ansicht{std::move(f), std::move(auszug)};
}

int lesen(void* puffer, fluid_long_long_t anzahl, void* griff) {
    auto& a = *static_cast<ansicht*>(griff);
    auto* ziel = static_cast<uint8_t*>(puffer);
    if (anzahl < 0) {
        return FLUID_FAILED;
    }
    const auto laenge = static_cast<size_t>(anzahl);
    if (!a.auszug) {
        return std::fread(ziel, 1, laenge, a.datei.get()) == laenge ? FLUID_OK : FLUID_FAILED;
    }
    const soundfont_auszug& auszug = *a.auszug;
    const int64_t ende = a.stelle + anzahl;
    if (ende > auszug.groesse()) {
        return FLUID_FAILED;
    }
    if (a.stelle < auszug.preset_daten_ab) {
        // The file's own bytes, but the size of the RIFF chunk is the view's.
        const int64_t bis = std::min(ende, auszug.preset_daten_ab);
        const auto teil = static_cast<size_t>(bis - a.stelle);
        if (a.datei_stelle != a.stelle) {
            a.datei_stelle = -1;
            if (fseeko(a.datei.get(), a.stelle, SEEK_SET) != 0) {
                return FLUID_FAILED;
            }
        }
        if (std::fread(ziel, 1, teil, a.datei.get()) != teil) {
            a.datei_stelle = -1;
            return FLUID_FAILED;
        }
        a.datei_stelle = bis;
        uint8_t riff_groesse[4];
        doppelwort_setzen(riff_groesse, static_cast<uint32_t>(auszug.groesse() - 8));
        for (int64_t i = std::max<int64_t>(a.stelle, 4); i < std::min<int64_t>(bis, 8); ++i) {
            ziel[i - a.stelle] = riff_groesse[i - 4];
        }
        ziel += teil;
        a.stelle = bis;
    }
    std::copy(auszug.preset_daten.begin() + (a.stelle - auszug.preset_daten_ab),
              auszug.preset_daten.begin() + (ende - auszug.preset_daten_ab), ziel);
    a.stelle = ende;
    return FLUID_OK;
}

int suchen(void* griff, fluid_long_long_t versatz, int bezug) {
    auto& a = *static_cast<ansicht*>(griff);
    if (!a.auszug) {
        return fseeko(a.datei.get(), versatz, bezug) == 0 ? FLUID_OK : FLUID_FAILED;
    }
    int64_t basis = 0;
    if (bezug == SEEK_CUR) {
        basis = a.stelle;
    } else if (bezug == SEEK_END) {
        basis = a.auszug->groesse();
    } else if (bezug != SEEK_SET) {
        return FLUID_FAILED;
    }
    if (basis + versatz < 0) {
        return FLUID_FAILED;
    }
    a.stelle = basis + versatz;
    return FLUID_OK;
}

fluid_long_long_t stelle(void* griff) {
    auto& a = *static_cast<ansicht*>(griff);
    return a.auszug ? a.stelle : ftello(a.datei.get());
}

int schliessen(void* griff) {
    delete static_cast<ansicht*>(griff);
    return FLUID_OK;
}

}  // namespace

std::optional<soundfont_auszug> auszug_lesen(const std::string& pfad, int bank, int programm) {
    datei_zeiger f(std::fopen(pfad.c_str(), "rb"));
    uint8_t kopf[12];
    if (!f || !lesen_ab(f.get(), 0, kopf, sizeof kopf) || std::memcmp(kopf, "RIFF", 4) != 0 ||
        std::memcmp(kopf + 8, "sfbk", 4) != 0) {
        return std::nullopt;
    }
    // The lists INFO, sdta and pdta, in this order; what follows the preset
    // data, FluidSynth does not read.
    const int64_t riff_ende = 8 + static_cast<int64_t>(doppelwort(kopf + 4));
    const char* erwartet[] = {"INFO", "sdta", "pdta"};
    int64_t stelle = 12;
    for (const char* art : erwartet) {
        uint8_t liste[12];
        if (stelle + 12 > riff_ende || !lesen_ab(f.get(), stelle, liste, sizeof liste) ||
            std::memcmp(liste, "LIST", 4) != 0 || std::memcmp(liste + 8, art, 4) != 0) {
            return std::nullopt;
        }
        const uint32_t laenge = doppelwort(liste + 4);
        if (laenge < 4 || stelle + 8 + laenge > riff_ende) {
            return std::nullopt;
        }
        if (std::strcmp(art, "pdta") == 0) {
            if (laenge > hoechstens) {
                return std::nullopt;
            }
            std::vector<uint8_t> pdta(laenge - 4);
            if (!lesen_ab(f.get(), stelle + 12, pdta.data(), pdta.size())) {
                return std::nullopt;
            }
            auto daten = preset_daten(pdta, bank, programm);
            if (!daten) {
                return std::nullopt;
            }
            return soundfont_auszug{stelle, std::move(*daten)};
        }
        stelle += 8 + laenge + (laenge & 1);
    }
    return std::nullopt;
}

_fluid_sfloader_t* klavierlader_neu(_fluid_hashtable_t* einstellungen) {
    fluid_sfloader_t* lader = new_fluid_defsfloader(einstellungen);
    if (lader) {
        fluid_sfloader_set_callbacks(lader, oeffnen, lesen, suchen, stelle, schliessen);
    }
    return lader;
}

}  // namespace kompas
