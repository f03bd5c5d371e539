#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

// Catches what the process writes to one of its file descriptors.
class mitschnitt {
public:
    explicit mitschnitt(int fd) : fd_(fd), datei_(std::tmpfile()) {
        std::fflush(nullptr);
        alt_ = dup(fd_);
        dup2(fileno(datei_), fd_);
    }
    ~mitschnitt() { std::fclose(datei_); }
    std::string beenden() {
        std::fflush(nullptr);
        dup2(alt_, fd_);
        close(alt_);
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
