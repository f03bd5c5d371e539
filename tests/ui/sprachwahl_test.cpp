// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <map>

#include "ui/sprachwahl.h"

// Which catalog the program's texts come from, for language settings that a
// desktop's sessions really carry. "de" means the German texts as written.

namespace {

std::string waehle(const std::map<std::string, std::string>& umgebung,
                   const std::vector<std::string>& kataloge = {"en"}) {
    return katalogsprache(
        [&umgebung](const char* name) -> const char* {
            const auto it = umgebung.find(name);
            return it == umgebung.end() ? nullptr : it->second.c_str();
        },
        kataloge);
}

TEST(katalogsprache, follows_the_locale_and_keeps_german_where_no_catalog_serves) {
    EXPECT_EQ(waehle({}), "de");
    EXPECT_EQ(waehle({{"LANG", "POSIX"}}), "de");
    EXPECT_EQ(waehle({{"LANG", "en_IE.UTF-8@euro"}}), "en");
    EXPECT_EQ(waehle({{"LANG", "en"}}), "en");
    EXPECT_EQ(waehle({{"LANG", "de_AT.UTF-8"}}), "de");
    EXPECT_EQ(waehle({{"LANG", "ja_JP.UTF-8"}}), "de");
    // An empty variable counts as not set.
    EXPECT_EQ(waehle({{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "en_US.UTF-8"}}), "en");
}

TEST(katalogsprache, a_catalog_for_the_region_comes_before_the_one_for_the_language) {
    EXPECT_EQ(waehle({{"LANG", "pt_BR.UTF-8"}}, {"en", "pt", "pt_BR"}), "pt_BR");
    EXPECT_EQ(waehle({{"LANG", "pt_PT.UTF-8"}}, {"en", "pt", "pt_BR"}), "pt");
}

// Where a language has a catalog for one region only: Portugal reads the
// Brazilian one; Taiwan and Hong Kong, writing traditional characters, are
// not given the simplified ones of the mainland's catalog.
TEST(katalogsprache, another_regions_catalog_serves_where_it_is_written_alike) {
    const std::vector<std::string> kataloge = {"cs", "en", "es",    "fr", "hu", "it", "ja",
                                               "nl", "pl", "pt_BR", "ru", "sv", "uk", "zh_CN"};
    EXPECT_EQ(waehle({{"LANG", "pt_BR.UTF-8"}}, kataloge), "pt_BR");
    EXPECT_EQ(waehle({{"LANG", "pt_PT.UTF-8"}}, kataloge), "pt_BR");
    EXPECT_EQ(waehle({{"LANG", "pt"}}, kataloge), "pt_BR");
    EXPECT_EQ(waehle({{"LANG", "zh_SG.UTF-8"}}, kataloge), "zh_CN");
    EXPECT_EQ(waehle({{"LANG", "zh_TW.UTF-8"}}, kataloge), "de");
    EXPECT_EQ(waehle({{"LANG", "zh_TW.UTF-8"}, {"LANGUAGE", "zh_TW:zh"}}, kataloge), "de");
    EXPECT_EQ(waehle({{"LANG", "zh_HK.UTF-8"}, {"LANGUAGE", "zh_HK:zh_TW:en"}}, kataloge), "en");
    EXPECT_EQ(waehle({{"LANG", "ja_JP.UTF-8"}}, kataloge), "ja");
}

// Norway's desktops name Bokmål "nb" now, some still by the old "no".
TEST(katalogsprache, norwegian_by_its_old_code_reads_bokmaal) {
    const std::vector<std::string> kataloge = {"da", "en", "nb", "sv"};
    EXPECT_EQ(waehle({{"LANG", "no_NO.UTF-8"}}, kataloge), "nb");
    EXPECT_EQ(waehle({{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "no:en"}}, kataloge), "nb");
    EXPECT_EQ(waehle({{"LANG", "nb_NO.UTF-8"}}, kataloge), "nb");
    EXPECT_EQ(waehle({{"LANG", "nn_NO.UTF-8"}, {"LANGUAGE", "nn:no:en"}}, kataloge), "nb");
    EXPECT_EQ(waehle({{"LANG", "no_NO.UTF-8"}}, {"en"}), "de");
}

TEST(katalogsprache, language_lists_the_wishes_in_order_except_in_the_c_locale) {
    EXPECT_EQ(waehle({{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "fr:de:en"}}), "de");
    EXPECT_EQ(waehle({{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "fr::en_GB"}}), "en");
    EXPECT_EQ(waehle({{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "fr"}}), "de");
    EXPECT_EQ(waehle({{"LANG", "C.UTF-8"}, {"LANGUAGE", "en"}}), "de");
}

}  // namespace
