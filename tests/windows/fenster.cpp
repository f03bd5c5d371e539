// SPDX-License-Identifier: GPL-3.0-or-later
// Looks at the program's windows from inside Wine, as Windows itself sees
// them, for the test of the real program:
//   fenster warten <titel> [sekunden]  waits for a visible window of that title
//   fenster zeigen                     each visible top-level window: its title,
//                                      the control with the keyboard, every
//                                      control and its text
//   fenster vorn <titel>               gives that window the keyboard
//   fenster schliessen <titel>         closes it as its close box does
// Texts are written as UTF-8, one item per line.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// windows.h first: the shell header builds on its types.
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string utf8(const std::wstring& text) {
    if (text.empty()) {
        return {};
    }
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string ergebnis(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), ergebnis.data(), n,
                        nullptr, nullptr);
    return ergebnis;
}

// Argument `i` as Windows was given it: argv has it in the system's code
// page, which cannot hold every title ("Entraînement aux intervalles").
std::wstring argument(int i) {
    int anzahl = 0;
    wchar_t** argumente = CommandLineToArgvW(GetCommandLineW(), &anzahl);
    std::wstring ergebnis = argumente && i < anzahl ? argumente[i] : L"";
    LocalFree(argumente);
    return ergebnis;
}

std::wstring text_von(HWND fenster) {
    wchar_t puffer[1024] = {};
    // WM_GETTEXT reaches controls of other processes, GetWindowText not.
    SendMessageTimeoutW(fenster, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(puffer), SMTO_BLOCK,
                        2000, nullptr);
    return puffer;
}

std::wstring klasse_von(HWND fenster) {
    wchar_t puffer[256] = {};
    GetClassNameW(fenster, puffer, 256);
    return puffer;
}

std::vector<HWND> oberste_fenster() {
    std::vector<HWND> alle;
    EnumWindows(
        [](HWND f, LPARAM l) -> BOOL {
            if (IsWindowVisible(f)) {
                reinterpret_cast<std::vector<HWND>*>(l)->push_back(f);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&alle));
    return alle;
}

HWND finden(const std::wstring& titel) {
    for (HWND f : oberste_fenster()) {
        if (text_von(f) == titel) {
            return f;
        }
    }
    return nullptr;
}

void zeigen() {
    for (HWND f : oberste_fenster()) {
        std::printf("fenster %s\n", utf8(text_von(f)).c_str());
        GUITHREADINFO faden = {};
        faden.cbSize = sizeof faden;
        if (GetGUIThreadInfo(GetWindowThreadProcessId(f, nullptr), &faden) && faden.hwndFocus &&
            (faden.hwndFocus == f || IsChild(f, faden.hwndFocus))) {
            std::printf("  fokus %s %s\n", utf8(klasse_von(faden.hwndFocus)).c_str(),
                        utf8(text_von(faden.hwndFocus)).c_str());
        }
        EnumChildWindows(
            f,
            [](HWND k, LPARAM) -> BOOL {
                if (IsWindowVisible(k)) {
                    std::printf("  %s %s\n", utf8(klasse_von(k)).c_str(),
                                utf8(text_von(k)).c_str());
                }
                return TRUE;
            },
            0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    _setmode(_fileno(stdout), _O_BINARY);
    const std::string befehl = argc > 1 ? argv[1] : "";
    if (befehl == "zeigen") {
        zeigen();
        return 0;
    }
    if (argc < 3) {
        std::fprintf(stderr, "fenster warten|zeigen|vorn|schliessen <titel>\n");
        return 2;
    }
    const std::wstring titel = argument(2);
    if (befehl == "warten") {
        const int zehntel = 10 * (argc > 3 ? std::atoi(argv[3]) : 20);
        for (int i = 0; i < zehntel; ++i) {
            if (finden(titel)) {
                return 0;
            }
            Sleep(100);
        }
        return 1;
    }
    HWND f = finden(titel);
    if (!f) {
        std::fprintf(stderr, "kein Fenster \"%s\"\n", argv[2]);
        return 1;
    }
    if (befehl == "vorn") {
        return SetForegroundWindow(f) ? 0 : 1;
    }
    if (befehl == "schliessen") {
        return PostMessageW(f, WM_CLOSE, 0, 0) ? 0 : 1;
    }
    return 2;
}
