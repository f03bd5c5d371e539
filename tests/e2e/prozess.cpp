// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/e2e/prozess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <thread>

extern char** environ;

// Builds the child's environment from the test's own plus `umgebung`, where a name in `umgebung`
// replaces the inherited value, and finds `befehl[0]` on PATH. If the spawn fails, pid_ stays -1,
// so laeuft() is false and beenden() returns status_, which is still -1.
prozess::prozess(const std::vector<std::string>& befehl,
                 const std::map<std::string, std::string>& umgebung, const std::string& ausgabe,
                 const std::string& eingabe) {
    std::map<std::string, std::string> alles;
    for (char** e = environ; *e; ++e) {
        const std::string eintrag = *e;
        // An inherited entry without '=' keeps its name and gets an empty value.
        const size_t gleich = eintrag.find('=');
        alles[eintrag.substr(0, gleich)] =
            gleich == std::string::npos ? "" : eintrag.substr(gleich + 1);
    }
    for (const auto& [name, wert] : umgebung) {
        alles[name] = wert;
    }
    std::vector<std::string> env_texte;
    for (const auto& [name, wert] : alles) {
        env_texte.push_back(name + "=" + wert);
    }
    // These pointers point into env_texte and args, so both vectors must stay unchanged until
    // posix_spawnp has returned.
    std::vector<char*> env, argv;
    for (std::string& t : env_texte) {
        env.push_back(t.data());
    }
    env.push_back(nullptr);
    std::vector<std::string> args = befehl;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t aktionen;
    posix_spawn_file_actions_init(&aktionen);
    if (!ausgabe.empty()) {
        // The output file is created or truncated, so each start begins with an empty file.
        posix_spawn_file_actions_addopen(&aktionen, 1, ausgabe.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    if (!eingabe.empty()) {
        posix_spawn_file_actions_addopen(&aktionen, 0, eingabe.c_str(), O_RDONLY, 0);
    }
    if (posix_spawnp(&pid_, argv[0], &aktionen, nullptr, argv.data(), env.data()) != 0) {
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&aktionen);
}

prozess::~prozess() {
    if (laeuft()) {
        beenden(SIGTERM);
    }
}

// Reaps the child without blocking. Once it is reaped, status_ holds its exit code or 128 plus the
// signal number (SIGTERM gives 143), and pid_ becomes -1, so later calls return false at once.
bool prozess::laeuft() {
    if (pid_ <= 0) {
        return false;
    }
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        pid_ = -1;
        return false;
    }
    return r == 0;
}

int prozess::warten(double sekunden) {
    warte_bis(sekunden, [this] { return !laeuft(); });
    // The second check decides the result, so a child that ends just at the deadline still gives
    // its status.
    return laeuft() ? -1 : status_;
}

int prozess::beenden(int signal, double sekunden) {
    if (!laeuft()) {
        return status_;
    }
    kill(pid_, signal);
    if (warten(sekunden) >= 0 || !laeuft()) {
        return status_;
    }
    // The signal did not end it in time. The blocking waitpid reaps it without recording a status,
    // hence -1.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return -1;
}

// popen runs the text through the shell, so redirections and leading variable assignments work.
// Output is dropped when the command exits non-zero.
std::string ausfuehren(const std::string& befehl) {
    std::string text;
    FILE* rohr = popen(befehl.c_str(), "r");
    if (!rohr) {
        return text;
    }
    std::array<char, 4096> puffer;
    size_t n;
    while ((n = fread(puffer.data(), 1, puffer.size(), rohr)) > 0) {
        text.append(puffer.data(), n);
    }
    return pclose(rohr) == 0 ? text : std::string();
}

bool warte_bis(double sekunden, const std::function<bool()>& bedingung) {
    // The condition is checked at least once, so with zero seconds the result is true if it
    // already holds.
    const auto ende = std::chrono::steady_clock::now() + std::chrono::duration<double>(sekunden);
    while (!bedingung()) {
        if (std::chrono::steady_clock::now() > ende) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}
