// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <vector>

// The language of the program's own texts, chosen as the C library's message
// lookup chooses it: the locale from LC_ALL, else LC_MESSAGES, else LANG;
// in the C locale the program's texts stand as written (German). Otherwise
// the languages listed in LANGUAGE are asked in turn, or the locale's alone
// when LANGUAGE is empty. The first of them that is German, or that one of
// `kataloge` (the languages with a catalog of the program) serves, wins:
// the catalog for its region, else for its language, else for the language
// in another region written alike (pt_PT takes pt_BR; zh_TW, written in
// traditional characters, does not take zh_CN); Norwegian given by its old
// code "no" is Bokmål ("nb"). German when none does, so a
// locale that names no known language leaves the German texts too.
//
// `umgebung` reads one environment variable (nullptr when it is not set).
// The result is "de" for the German texts, else the catalog's language.
std::string katalogsprache(const std::function<const char*(const char*)>& umgebung,
                           const std::vector<std::string>& kataloge);
