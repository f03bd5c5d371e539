// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
namespace dateinummer {
inline int dup(int fd) {
    return _dup(fd);
}
inline int dup2(int von, int nach) {
    return _dup2(von, nach);
}
inline int close(int fd) {
    return _close(fd);
}
inline int fileno(std::FILE* f) {
    return _fileno(f);
}
// As the C runtime starts the standard streams: in text mode, where a line
// feed written gains a carriage return.
inline void wie_beim_start(int fd) {
    _setmode(fd, _O_TEXT);
}
}  // namespace dateinummer
#else
#include <unistd.h>
namespace dateinummer {
using ::close;
using ::dup;
using ::dup2;
using ::fileno;
inline void wie_beim_start(int) {}
}  // namespace dateinummer
#endif

// Catches what the process writes to one of its file descriptors.
class mitschnitt {
public:
    explicit mitschnitt(int fd) : fd_(fd), datei_(std::tmpfile()) {
        std::fflush(nullptr);
        alt_ = dateinummer::dup(fd_);
        dateinummer::dup2(dateinummer::fileno(datei_), fd_);
        dateinummer::wie_beim_start(fd_);
    }
    ~mitschnitt() { std::fclose(datei_); }
    std::string beenden() {
        std::fflush(nullptr);
        dateinummer::dup2(alt_, fd_);
        dateinummer::close(alt_);
        std::rewind(datei_);
        std::string text;
        char puffer[1024];
        size_t n;
        while ((n = std::fread(puffer, 1, sizeof puffer, datei_)) > 0) {
            text.append(puffer, n);
        }
        return text;
    }

private:
    int fd_;
    std::FILE* datei_;
    int alt_ = -1;
};
