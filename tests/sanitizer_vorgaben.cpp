// SPDX-License-Identifier: GPL-3.0-or-later
// Defaults of the sanitizers for every test program of the sanitizer build.

extern "C" {

// Caches and one-time allocations of the desktop libraries under the toolkit,
// never freed by design. Leaks of the program's own objects are still reported.
const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libpango\n"
           "leak:libgtk-3.so\n"
           "leak:libgdk-3.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libgio-2.0.so\n"
           "leak:libdbus-1.so\n"
           "leak:libcairo.so\n"
           "leak:libharfbuzz.so\n"
           "leak:libX11.so\n"
           "leak:libatk\n"
           "leak:libgdk_pixbuf\n"
           "leak:libepoxy\n"
           // The C library's list of locale folders, built from LOCPATH,
           // which the test of a locale compiled into the build tree sets
           // (__argz_add_sep in Debian 12's C library, argz_add_sep in 13's).
           "leak:argz_add_sep\n";
}

const char* __lsan_default_options() {
    return "print_suppressions=0";
}

const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}
}
