// SPDX-License-Identifier: GPL-3.0-or-later
#include <fstream>

#include "app/hauptfenster.h"
#include "app/kennungen.h"
#include "chord_trainer/akkordtrainer.h"
#include "interval_trainer/intervalltrainer.h"
#include "tests/plattform/aufnahme_plattform.h"
#include "midi/midigeraet.h"
#include "tests/gui/wx_test.h"
#include "tests/midi/aufnahme.h"

// A long practice session: each trainer opened and closed two hundred times
// from the menu, a hundred phrases played. Nothing may pile up: the sanitizer
// build reports any leak at exit, and resident memory stays within a small
// bound (measured where no sanitizer keeps freed memory aside).

namespace {

long rss_kib() {
    std::ifstream status("/proc/self/status");
    for (std::string zeile; std::getline(status, zeile);) {
        if (zeile.rfind("VmRSS:", 0) == 0) {
            return std::stol(zeile.substr(6));
        }
    }
    return -1;
}

class ausdauer : public ::testing::Test {
protected:
    void SetUp() override {
        aufnahme.ports_setzen({std::string("A")});
        kompas::plattform_setzen(&aufnahme);
        fenster = new kompas_hauptfenster(nullptr, ID_HAUPTFENSTER, wxS("Klangkompass"),
                                          wxPoint(50, 50), wxSize(450, 340), fensterstil);
    }
    void TearDown() override {
        fenster->Destroy();
        kompas::plattform_setzen(nullptr);
    }

    // One opening from the menu; when `spielen` is set, marks the list entry
    // and presses the play button inside.
    template <class Dialog>
    void oeffne(int menue_id, bool spielen, int eintrag, int knopf) {
        wxCommandEvent menue(wxEVT_MENU, menue_id);
        wxTEST_DIALOG(fenster->ProcessWindowEvent(menue), erwarte_dialog<Dialog>([=](Dialog* d) {
                          if (spielen) {
                              dynamic_cast<wxListBox*>(d->FindWindow(10001))->SetSelection(eintrag);
                              druecke(d, knopf);
                          }
                      }));
    }
    void runde(int i) {
        oeffne<Intervalltrainer>(ID_MENU_INTERVALLE, i % 4 == 0, 7, 10019);
        oeffne<akkordtrainer>(ID_MENU_AKKORDE, i % 4 == 2, 4, 10038);
        wxTheApp->ProcessPendingEvents();
    }

    kompas::aufnahme_plattform aufnahme;
    kompas_hauptfenster* fenster = nullptr;
};

TEST_F(ausdauer, two_hundred_openings_of_each_trainer_and_a_hundred_phrases) {
    for (int i = 0; i < 20; ++i) {  // caches of the toolkit fill up first
        runde(i);
    }
    aufnahme.leeren();
    const long vorher = rss_kib();
    for (int i = 0; i < 200; ++i) {
        runde(i);
    }
    const long nachher = rss_kib();

    int phrasen = 0;
    for (const auto& e : aufnahme.ereignisse()) {
        phrasen += e.was == kompas::ereignis::art::oeffnen;
    }
    EXPECT_EQ(phrasen, 100);
    EXPECT_EQ(phrasenfehler(aufnahme), "");
#if defined(__SANITIZE_ADDRESS__)
    std::printf("resident memory %ld -> %ld KiB (the sanitizer keeps freed memory aside)\n", vorher,
                nachher);
#else
    // The toolkit itself keeps a few KiB for every resizable dialog fitted
    // to its sizer (about 8 KiB for a trainer, measured with the toolkit
    // alone); a dialog or phrase that the program failed to free would cost
    // far more.
    const double je_oeffnung = (nachher - vorher) / 400.0;
    std::printf("resident memory %ld -> %ld KiB: %.1f KiB per opening\n", vorher, nachher,
                je_oeffnung);
    EXPECT_LT(je_oeffnung, 16.0) << "resident memory grew from " << vorher << " to " << nachher
                                 << " KiB";
#endif
}

}  // namespace
