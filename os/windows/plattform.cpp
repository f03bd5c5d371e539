// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/echte_plattform.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
// windows.h first: the multimedia header builds on its types.
#include <mmsystem.h>

#include <cstdio>
#include <cstring>
#include <limits>

namespace kompas {

namespace {

static_assert(sizeof(MIDIOUTCAPSA) == 52, "the port record as the system fills it");

// A port's product name as the record holds it, at most its 32 bytes up to
// the first NUL, in the system's code page; handed on as UTF-8 like the
// names of every other platform.
std::string produktname(const MIDIOUTCAPSA& faehigkeiten) {
    const char* name = faehigkeiten.szPname;
    const int laenge = static_cast<int>(strnlen(name, sizeof faehigkeiten.szPname));
    if (laenge == 0) {
        return {};
    }
    wchar_t breit[sizeof faehigkeiten.szPname];
    const int zeichen = MultiByteToWideChar(CP_ACP, 0, name, laenge, breit, laenge);
    if (zeichen <= 0) {
        return std::string(name, static_cast<size_t>(laenge));
    }
    std::string utf8(static_cast<size_t>(zeichen) * 3, '\0');
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, breit, zeichen, utf8.data(),
                                          static_cast<int>(utf8.size()), nullptr, nullptr);
    utf8.resize(bytes > 0 ? static_cast<size_t>(bytes) : 0);
    return utf8;
}

// The Windows multimedia MIDI output: device -1 is the MIDI mapper, which
// sounds on the system's software synthesizer without any setup.
class winmm : public midi_plattform {
public:
    bool oeffnen(int32_t geraet, port_handle& port) override {
        HMIDIOUT ausgang = nullptr;
        // The device number goes through unchanged: -1 is MIDI_MAPPER, and
        // any number that names no port makes the open fail.
        const UINT nummer = static_cast<UINT>(geraet);
        if (midiOutOpen(&ausgang, nummer, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
            return false;
        }
        // Sleep wakes on the system timer, every 15.6 ms unless a program
        // asks for finer: while the phrase plays, every wait ends within a
        // millisecond of its time.
        timeBeginPeriod(1);
        port = reinterpret_cast<port_handle>(ausgang);
        return true;
    }

    void senden(port_handle port, uint32_t nachricht) override {
        midiOutShortMsg(reinterpret_cast<HMIDIOUT>(port), nachricht);
    }

    void schliessen(port_handle port) override {
        midiOutClose(reinterpret_cast<HMIDIOUT>(port));
        timeEndPeriod(1);
    }

    void warten(int64_t millisekunden) override {
        // Sleep's INFINITE is one below its largest count: a longer wait is
        // slept in parts, never as "forever".
        constexpr int64_t am_stueck = std::numeric_limits<DWORD>::max() - 1;
        while (millisekunden > 0) {
            const int64_t teil = millisekunden < am_stueck ? millisekunden : am_stueck;
            Sleep(static_cast<DWORD>(teil));
            millisekunden -= teil;
        }
    }

    void ausgeben(const std::string& text) override {
        // The error line ends in exactly one carriage return and one line
        // feed: in the C runtime's text mode, which standard output starts
        // in, its line feed would gain a second carriage return. A program
        // started without a console may have no standard output at all
        // (_fileno gives a negative number), and the C runtime ends a
        // program that hands _setmode such a number.
        const int nummer = _fileno(stdout);
        if (nummer >= 0) {
            _setmode(nummer, _O_BINARY);
        }
        std::printf("%s", text.c_str());
        std::fflush(stdout);
    }

    std::vector<std::optional<std::string>> ausgabeports() override {
        std::vector<std::optional<std::string>> ports;
        const UINT anzahl = midiOutGetNumDevs();
        for (UINT i = 0; i < anzahl; ++i) {
            MIDIOUTCAPSA faehigkeiten;
            std::memset(&faehigkeiten, 0, sizeof faehigkeiten);
            if (midiOutGetDevCapsA(i, &faehigkeiten, sizeof faehigkeiten) == MMSYSERR_NOERROR) {
                ports.emplace_back(produktname(faehigkeiten));
            } else {
                ports.emplace_back(std::nullopt);
            }
        }
        return ports;
    }
};

}  // namespace

midi_plattform& echte_plattform() {
    static winmm plattform;
    return plattform;
}

}  // namespace kompas
