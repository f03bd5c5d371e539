// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

// `make install` into a fresh prefix: the program, its catalogs where the
// toolkit looks for that prefix, a valid desktop entry and the icon.

namespace {

bool datei(const std::string& pfad, bool ausfuehrbar = false) {
    struct stat info {};
    return stat(pfad.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
           (!ausfuehrbar || (info.st_mode & S_IXUSR));
}

int ausfuehren(const std::string& befehl) {
    return std::system(befehl.c_str());
}

TEST(installation, puts_every_file_where_a_desktop_and_the_toolkit_find_it) {
    const std::string p = INSTALL_PREFIX;
    const std::string eintrag = p + "/share/applications/de.klangkompass.Klangkompass.desktop";
    const std::string metainfo = p + "/share/metainfo/de.klangkompass.Klangkompass.metainfo.xml";
    EXPECT_TRUE(datei(p + "/bin/klangkompass", true));
    EXPECT_TRUE(datei(p + "/share/locale/en/LC_MESSAGES/kompas.mo"));
    EXPECT_TRUE(datei(eintrag));
    EXPECT_TRUE(datei(metainfo));
    EXPECT_TRUE(datei(p + "/share/icons/hicolor/scalable/apps/klangkompass.svg"));
    EXPECT_TRUE(datei(p + "/share/man/man1/klangkompass.1"));
    EXPECT_TRUE(datei(p + "/share/man/de/man1/klangkompass.1"));
    EXPECT_EQ(ausfuehren("desktop-file-validate " + eintrag), 0);
    // A software centre lists it: valid metadata, launching that entry.
    EXPECT_EQ(ausfuehren("appstreamcli validate --no-net " + metainfo + " >/dev/null"), 0);
    EXPECT_EQ(ausfuehren("grep -q '<launchable type=\"desktop-id\">"
                         "de.klangkompass.Klangkompass.desktop</launchable>' " +
                         metainfo),
              0);
    // Both manual pages are read without a complaint by man.
    for (const char* seite :
         {"/share/man/man1/klangkompass.1", "/share/man/de/man1/klangkompass.1"}) {
        EXPECT_EQ(ausfuehren("test -z \"$(LC_ALL=C.UTF-8 man --warnings -l " + p + seite +
                             " 2>&1 >/dev/null)\""),
                  0)
            << seite;
    }
    // The catalog is a valid compiled catalog with the English texts.
    EXPECT_EQ(std::system(("msgunfmt " + p + "/share/locale/en/LC_MESSAGES/kompas.mo | grep -q " +
                           "'msgstr \"Interval Trainer\"'")
                              .c_str()),
              0);
}

}  // namespace
