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

TEST(installation, puts_every_file_where_a_desktop_and_the_toolkit_find_it) {
    const std::string p = INSTALL_PREFIX;
    EXPECT_TRUE(datei(p + "/bin/klangkompass", true));
    EXPECT_TRUE(datei(p + "/share/locale/en/LC_MESSAGES/kompas.mo"));
    EXPECT_TRUE(datei(p + "/share/applications/klangkompass.desktop"));
    EXPECT_TRUE(datei(p + "/share/icons/hicolor/scalable/apps/klangkompass.svg"));
    EXPECT_EQ(
        std::system(
            ("desktop-file-validate " + p + "/share/applications/klangkompass.desktop").c_str()),
        0);
    // The catalog is a valid compiled catalog with the English texts.
    EXPECT_EQ(std::system(("msgunfmt " + p + "/share/locale/en/LC_MESSAGES/kompas.mo | grep -q " +
                           "'msgstr \"Interval Trainer\"'")
                              .c_str()),
              0);
}

}  // namespace
