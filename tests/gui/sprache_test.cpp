// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtk/gtk.h>
#include <wx/modalhook.h>
#include <wx/stdpaths.h>

#include <algorithm>
#include <map>

#include "app/hauptfenster.h"
#include "app/myapp.h"
#include "chord_trainer/akkordtrainer.h"
#include "interval_trainer/intervalltrainer.h"
#include "tests/gui/wx_test.h"

// Start-up with the program's own application object, as if it were
// installed at the test's prefix, in the language of the test's environment
// (SPRACHE: "en" expects the English catalog, "de" the German literals;
// other languages expect their catalogs; KNOEPFE: the language of the
// toolkit's stock labels).

namespace {

std::vector<std::string> beschriftungen(wxWindow* fenster) {
    std::vector<std::string> texte;
    if (auto* frame = dynamic_cast<wxFrame*>(fenster)) {
        texte.push_back(frame->GetTitle().utf8_string());
        for (size_t m = 0; m < frame->GetMenuBar()->GetMenuCount(); ++m) {
            texte.push_back(frame->GetMenuBar()->GetMenuLabelText(m).utf8_string());
            for (wxMenuItem* item : frame->GetMenuBar()->GetMenu(m)->GetMenuItems()) {
                texte.push_back(item->GetItemLabelText().utf8_string());
            }
        }
        return texte;
    }
    texte.push_back(fenster->GetLabel().utf8_string());
    for (wxWindow* kind : fenster->GetChildren()) {
        if (auto* liste = dynamic_cast<wxListBox*>(kind)) {
            for (unsigned i = 0; i < liste->GetCount(); ++i) {
                texte.push_back(liste->GetString(i).utf8_string());
            }
        } else if (auto* box = dynamic_cast<wxRadioBox*>(kind)) {
            texte.push_back(box->GetLabel().utf8_string());
            for (unsigned i = 0; i < box->GetCount(); ++i) {
                texte.push_back(box->GetString(i).utf8_string());
            }
        } else if (!kind->GetLabel().empty()) {
            texte.push_back(kind->GetLabel().utf8_string());
        }
    }
    return texte;
}

using texte = std::vector<std::string>;

// clang-format off
const texte hauptfenster_de = {
    "Klangkompass", "Datei", "Training", "Intervalle", "Akkorde", "Einstellungen",
    "MIDI-Einstellungen"};
const texte hauptfenster_en = {
    "Klangkompass", "File", "Practice", "Intervals", "Chords", "Settings", "MIDI Settings"};
const texte intervalle_de = {
    "Intervalltrainer", "Prime", "kl. Sekunde", "gr. Sekune", "kl. Terz", "gr. Terz", "Quarte",
    "Tritonus", "Quinte", "kl. Sexte", "gr. Sexte", "kl. Septime", "gr. Septime", "Oktave",
    "kl. None", "gr. None", "kl. Dezime", "gr. Dezime", "Anfangston von:", "Bis:",
    "Nächstes Intervall!", "Wiederholen", "Vorspielen:", "Aufsteigend", "Absteigend",
    "Gleichzeitig", "Gemischt", "Prime", "kl. Sekunde", "gr. Sekunde", "kl. Terz", "gr. Terz",
    "reine Quarte", "Tritonus", "Quinte", "kl. Sexte", "gr. Sexte", "kl. Septime", "gr. Septime",
    "Oktave", "kl. None", "gr. None", "kl. Dezime", "gr. Dezime"};
const texte intervalle_en = {
    "Interval Trainer", "Unison", "Minor 2nd", "Major 2nd", "Minor 3rd", "Major 3rd", "4th",
    "Tritone", "5th", "Minor 6th", "Major 6th", "Minor 7th", "Major 7th", "Octave", "Minor 9th",
    "Major 9th", "Minor 10th", "Major 10th", "Start note from:", "To:", "Next Interval!", "Repeat",
    "Play:", "Ascending", "Descending", "Together", "Mixed", "Unison", "Minor 2nd", "Major 2nd",
    "Minor 3rd", "Major 3rd", "Perfect 4th", "Tritone", "5th", "Minor 6th", "Major 6th",
    "Minor 7th", "Major 7th", "Octave", "Minor 9th", "Major 9th", "Minor 10th", "Major 10th"};
const texte akkorde_de = {
    "Akkorde Erkennen", "Auswahl:", "Dur", "Moll", "Übermäßig", "Vermindert", "Dominantsept",
    "Moll m. kl. 7", "Dur m. gr. 7", "Halbverminderter", "Vollverminderter", "Überm. Septakk.",
    "Moll m. gr. 7", "Umkehrungen zulassen", "Vorspielen:", "Aufsteigend", "Absteigend",
    "Gleichzeitig", "Gemischt", "Nächster Akkord", "Wiederholen", "Dur", "Moll", "Übermäßig",
    "Vermindert", "Dominantsept", "Moll m. kl. 7", "Dur m. gr. 7", "Halbverminderter",
    "Vollverminderter", "Überm. Septakk.", "Moll m. gr. 7", "Stellung:", "Grundstellung",
    "Erste Umk.", "Zweite Umk.", "Dritte Umk", "Prüfen!"};
const texte akkorde_en = {
    "Recognise Chords", "Selection:", "Major", "Minor", "Augmented", "Diminished", "Dominant 7th",
    "Minor 7th", "Major 7th", "Half-diminished 7th", "Diminished 7th", "Augmented major 7th",
    "Minor-major 7th", "Allow inversions", "Play:", "Ascending", "Descending", "Together",
    "Mixed", "Next Chord", "Repeat", "Major", "Minor", "Augmented", "Diminished", "Dominant 7th",
    "Minor 7th", "Major 7th", "Half-diminished 7th", "Diminished 7th", "Augmented major 7th",
    "Minor-major 7th", "Position:", "Root position", "First inv.", "Second inv.", "Third inv.",
    "Check!"};
// clang-format on

// The other catalogs by what musicians of each language look for first:
// the trainers' titles, the fifth and the dominant seventh; last, the
// interval trainer's OK button as the catalog words it.
const std::map<std::string, texte> kennzeichen = {
    {"fr",
     {"Entraînement aux intervalles", "Reconnaître les accords", "Quinte", "Septième de dominante",
      "&OK"}},
    {"es",
     {"Entrenador de intervalos", "Reconocer acordes", "Quinta", "Séptima de dominante",
      "&Aceptar"}},
    {"it",
     {"Esercizio sugli intervalli", "Riconoscere gli accordi", "Quinta", "Settima di dominante",
      "&OK"}},
    {"nl", {"Intervaltrainer", "Akkoorden herkennen", "Kwint", "Dominantseptiem", "&OK"}},
    {"pl", {"Trening interwałów", "Rozpoznawanie akordów", "Kwinta", "Dominanta septymowa", "&OK"}},
    {"pt_BR",
     {"Treino de intervalos", "Reconhecer acordes", "Quinta", "Sétima da dominante", "&OK"}},
    {"ja", {"音程の練習", "和音の聴き取り", "5度", "属七の和音", "OK(&O)"}},
    {"zh_CN", {"音程练习", "和弦听辨", "五度", "属七和弦", "确定(&O)"}},
    {"he", {"אימון מרווחים", "זיהוי אקורדים", "קווינטה", "ספטאקורד דומיננטי", "&אישור"}},
};

bool englisch() {
    return std::string(std::getenv("SPRACHE")) == "en";
}

// The toolkit's stock labels in the language of its own catalog: the
// trainer's "&OK" is looked up there too when the program has no catalog
// for the desktop's language. (Of a mnemonic written "(&C)", as Japanese and
// Chinese labels have it, stripping the codes leaves "(C)".)
struct stock_beschriftungen {
    const char* ok;
    const char* abbrechen;
};
stock_beschriftungen knoepfe() {
    const std::string sprache = std::getenv("KNOEPFE");
    const std::map<std::string, stock_beschriftungen> sprachen = {
        {"fr", {"&Accepter", "Annuler"}},
        {"es", {"&Aceptar", "Cancelar"}},
        {"it", {"&OK", "Annulla"}},
        {"nl", {"&OK", "Annuleren"}},
        {"pl", {"&OK", "Anuluj"}},
        {"sl", {"&V redu", "Prekliči"}},
        {"ja", {"OK (&O)", "キャンセル (C)"}},
        {"zh_CN", {"确认(&O)", "取消(C)"}},
        {"de", {"&OK", "Abbrechen"}},
        {"pt_BR", {"&OK", "Cancelar"}}};
    const auto gefunden = sprachen.find(sprache);
    return gefunden != sprachen.end() ? gefunden->second : stock_beschriftungen{"&OK", "Cancel"};
}

texte intervalltrainer_texte() {
    texte t = englisch() ? intervalle_en : intervalle_de;
    t.push_back(englisch() ? "&OK" : knoepfe().ok);
    return t;
}

// The number entry's buttons carry the toolkit's own stock labels, which
// follow the desktop's language through the toolkit's catalog.
class erwarte_knoepfe : public wxExpectModalBase<wxTextEntryDialog, erwarte_knoepfe> {
protected:
    int OnInvoked(wxTextEntryDialog* dialog) const override {
        wxWindow* abbrechen = dialog->FindWindow(wxID_CANCEL);
        EXPECT_NE(abbrechen, nullptr);
        if (abbrechen) {
            EXPECT_EQ(wxStripMenuCodes(abbrechen->GetLabel()),
                      wxString::FromUTF8(knoepfe().abbrechen));
        }
        return wxID_CANCEL;
    }
};

TEST(sprache, main_window_and_trainers_speak_the_desktops_language) {
    auto* fenster = dynamic_cast<kompas_hauptfenster*>(wxTheApp->GetTopWindow());
    ASSERT_NE(fenster, nullptr);
    texte haupt = beschriftungen(fenster), intervall, akkord;
    wxCommandEvent intervalle(wxEVT_MENU, 10018);
    wxTEST_DIALOG(fenster->ProcessWindowEvent(intervalle),
                  erwarte_dialog<Intervalltrainer>(
                      [&](Intervalltrainer* d) { intervall = beschriftungen(d); }));
    wxCommandEvent akkorde(wxEVT_MENU, 10043);
    wxTEST_DIALOG(
        fenster->ProcessWindowEvent(akkorde),
        erwarte_dialog<akkordtrainer>([&](akkordtrainer* d) { akkord = beschriftungen(d); }));
    const auto weitere = kennzeichen.find(std::getenv("SPRACHE"));
    if (weitere == kennzeichen.end()) {
        EXPECT_EQ(haupt, englisch() ? hauptfenster_en : hauptfenster_de);
        EXPECT_EQ(intervall, intervalltrainer_texte());
        EXPECT_EQ(akkord, englisch() ? akkorde_en : akkorde_de);
        return;
    }
    texte alle = haupt;
    alle.insert(alle.end(), intervall.begin(), intervall.end());
    alle.insert(alle.end(), akkord.begin(), akkord.end());
    for (const std::string& text : weitere->second) {
        EXPECT_NE(std::find(alle.begin(), alle.end(), text), alle.end()) << text;
    }
    EXPECT_EQ(intervall.back(), weitere->second.back());
    EXPECT_EQ(std::find(alle.begin(), alle.end(), "Intervalltrainer"), alle.end()) << "German";
}

TEST(sprache, verdicts_and_the_device_choice_are_never_translated) {
    auto* fenster = dynamic_cast<kompas_hauptfenster*>(wxTheApp->GetTopWindow());
    ASSERT_NE(fenster, nullptr);
    Intervalltrainer trainer(fenster, 10002, wxS("Intervalltrainer"), wxDefaultPosition,
                             wxSize(400, 300), wxDEFAULT_DIALOG_STYLE);
    wxTEST_DIALOG(druecke(&trainer, 10004), erwarte_meldung(wxS("Richtig!")));
    wxCommandEvent menue(wxEVT_MENU, 10025);
    wxTEST_DIALOG(fenster->ProcessWindowEvent(menue), erwarte_meldung(wxString()),
                  erwarte_eingabe(L"Geben Sie die Midi-Device-Nummer ein, -1 für MIDI-Mapper!",
                                  L"Device festlegen:", wxS(""), true));
    wxTEST_DIALOG(fenster->ProcessWindowEvent(menue), erwarte_meldung(wxString()),
                  erwarte_knoepfe());
}

// Hebrew is written right to left, and GTK mirrors the dialogs for it: the
// list stands right of the spin controls, its rows read from the right, and
// the answer buttons too, the unison first. Every other language reads from
// the left.
TEST(sprache, the_interval_trainer_reads_in_the_direction_of_the_language) {
    auto* fenster = dynamic_cast<kompas_hauptfenster*>(wxTheApp->GetTopWindow());
    ASSERT_NE(fenster, nullptr);
    Intervalltrainer trainer(fenster, 10002, wxS("Intervalltrainer"), wxDefaultPosition,
                             wxSize(400, 300), wxDEFAULT_DIALOG_STYLE);
    trainer.Show();
    const auto links = [&trainer](int id) {
        GtkAllocation platz;
        gtk_widget_get_allocation(trainer.FindWindow(id)->GetHandle(), &platz);
        return platz.x;
    };
    GtkWidget* letzter = trainer.FindWindow(10023)->GetHandle();
    for (int i = 0; i < 500 && gtk_widget_get_allocated_width(letzter) <= 1; ++i) {
        wxYield();
        wxMilliSleep(10);
    }
    ASSERT_GT(gtk_widget_get_allocated_width(letzter), 1) << "the dialog was never laid out";
    const bool von_rechts = std::string(std::getenv("SPRACHE")) == "he";
    // Unison, minor and major second; the list and the first spin control.
    EXPECT_EQ(links(10004) > links(10005), von_rechts);
    EXPECT_EQ(links(10005) > links(10006), von_rechts);
    EXPECT_EQ(links(10001) > links(10000), von_rechts);
    GtkWidget* zeilen = gtk_bin_get_child(GTK_BIN(trainer.FindWindow(10001)->GetHandle()));
    EXPECT_EQ(gtk_widget_get_direction(zeilen) == GTK_TEXT_DIR_RTL, von_rechts);
    trainer.Hide();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) {
        return RUN_ALL_TESTS();
    }
    gui_test_umgebung();
    wxApp::SetInstance(new MyApp);
    if (!wxEntryStart(argc, argv)) {
        return 1;
    }
    // As if the program ran from <prefix>/bin: the toolkit looks for its
    // catalogs in <prefix>/share/locale.
    wxStandardPaths::Get().SetInstallPrefix(wxString::FromUTF8(INSTALL_PREFIX));
    wxTheApp->CallOnInit();
    const int ergebnis = RUN_ALL_TESTS();
    wxTheApp->GetTopWindow()->Destroy();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return ergebnis;
}
