// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/sprachwahl.h"

#include <algorithm>

namespace {

const char* const deutsch = "de";

std::string wert(const std::function<const char*(const char*)>& umgebung, const char* name) {
    const char* w = umgebung(name);
    return w ? w : "";
}

bool c_locale(const std::string& locale) {
    return locale.empty() || locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0;
}

// "de_AT.UTF-8@euro" names the language "de_AT".
std::string sprache_von(const std::string& locale) {
    return locale.substr(0, locale.find_first_of(".@"));
}

// Taiwan, Hong Kong and Macau write Chinese in its traditional characters;
// a catalog in the simplified ones (the mainland's, Singapore's) is no
// substitute there, nor the other way round.
bool traditionell(const std::string& sprache) {
    return sprache == "zh_TW" || sprache == "zh_HK" || sprache == "zh_MO";
}

// Norway's desktops that still give the old code of the language, "no"
// ("no_NO"), mean Bokmål, whose code is "nb" now.
std::string bokmaal_fuer_norwegisch(const std::string& sprache) {
    if (sprache == "no" || sprache.rfind("no_", 0) == 0) {
        return "nb" + sprache.substr(2);
    }
    return sprache;
}

// The first catalog of `grundsprache` for another region that readers of
// `sprache` read as their own (Portugal and the Brazilian catalog), or "".
std::string andere_region(const std::string& sprache, const std::string& grundsprache,
                          const std::vector<std::string>& kataloge) {
    for (const std::string& katalog : kataloge) {
        if (katalog.rfind(grundsprache + "_", 0) == 0 &&
            traditionell(katalog) == traditionell(sprache)) {
            return katalog;
        }
    }
    return "";
}

}  // namespace

std::string katalogsprache(const std::function<const char*(const char*)>& umgebung,
                           const std::vector<std::string>& kataloge) {
    std::string locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = wert(umgebung, name);
        if (!locale.empty()) {
            break;
        }
    }
    if (c_locale(locale)) {
        return deutsch;
    }
    std::vector<std::string> wuensche;
    const std::string liste = wert(umgebung, "LANGUAGE");
    for (size_t anfang = 0; anfang <= liste.size();) {
        const size_t ende = std::min(liste.find(':', anfang), liste.size());
        if (ende > anfang) {
            wuensche.push_back(liste.substr(anfang, ende - anfang));
        }
        anfang = ende + 1;
    }
    if (wuensche.empty()) {
        wuensche.push_back(locale);
    }

    const auto vorhanden = [&kataloge](const std::string& s) {
        return std::find(kataloge.begin(), kataloge.end(), s) != kataloge.end();
    };
    for (const std::string& wunsch : wuensche) {
        std::string sprache = bokmaal_fuer_norwegisch(sprache_von(wunsch));
        // A bare "zh" in the list (Taiwan's desktops give "zh_TW:zh") means
        // the locale's own characters.
        if (sprache == "zh" && traditionell(sprache_von(locale))) {
            sprache = sprache_von(locale);
        }
        const std::string grundsprache = sprache.substr(0, sprache.find('_'));
        if (grundsprache == deutsch) {
            return deutsch;
        }
        if (vorhanden(sprache)) {
            return sprache;
        }
        if (vorhanden(grundsprache)) {
            return grundsprache;
        }
        const std::string nachbar = andere_region(sprache, grundsprache, kataloge);
        if (!nachbar.empty()) {
            return nachbar;
        }
    }
    return deutsch;
}
