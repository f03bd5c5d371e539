// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "ui/auswahlmarken.h"

namespace {

GtkCssProvider* anbieter = nullptr;  // on the screen while the marks are drawn ahead
bool eingeschaltet = false;
bool verfolgt = false;

// The folder of GTK's own theme in use among its resources, and the file
// of its rules: nothing for a theme of files.
bool eigenes_thema(std::string& ordner, std::string& regeln) {
    gchar* name = nullptr;
    gboolean dunkel = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-theme-name", &name,
                 "gtk-application-prefer-dark-theme", &dunkel, nullptr);
    std::string thema = name ? name : "";
    g_free(name);
    std::string variante = dunkel ? "dark" : "";
    // As GTK reads it: GTK_THEME=name[:variant] before the setting.
    if (const char* umgebung = std::getenv("GTK_THEME"); umgebung && *umgebung) {
        thema = umgebung;
        variante.clear();
        if (const auto doppelpunkt = thema.find(':'); doppelpunkt != std::string::npos) {
            variante = thema.substr(doppelpunkt + 1);
            thema.resize(doppelpunkt);
        }
    }
    const std::string endung = variante.empty() ? ".css" : "-" + variante + ".css";
    ordner = "/org/gtk/libgtk/theme/" + thema + "/";
    regeln = ordner + "gtk-contained" + endung;
    // GTK takes a theme from its resources before any of files of that name.
    return !thema.empty() &&
           g_resources_get_info((ordner + "gtk" + endung).c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE,
                                nullptr, nullptr, nullptr) &&
           g_resources_get_info(regeln.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr, nullptr,
                                nullptr);
}

bool einfach_skaliert() {
    GdkDisplay* anzeige = gdk_display_get_default();
    for (int i = 0; anzeige && i < gdk_display_get_n_monitors(anzeige); ++i) {
        if (gdk_monitor_get_scale_factor(gdk_display_get_monitor(anzeige, i)) != 1) {
            return false;
        }
    }
    return anzeige != nullptr;
}

// The arguments of a CSS function's parentheses, split at their own commas.
std::vector<std::string> argumente(const std::string& innen) {
    std::vector<std::string> teile(1);
    int tiefe = 0;
    for (char c : innen) {
        tiefe += c == '(' ? 1 : c == ')' ? -1 : 0;
        if (c == ',' && tiefe == 0) {
            teile.emplace_back();
        } else if (!(teile.back().empty() && c == ' ')) {
            teile.back() += c;
        }
    }
    return teile;
}

// A value of -gtk-icon-source without its vector alternatives, its
// addresses made absolute: the rules no longer stand beside their assets.
std::string ohne_vektoren(std::string wert, const std::string& ordner) {
    const std::string bild = "image(";
    if (wert.compare(0, bild.size(), bild) == 0 && wert.back() == ')') {
        std::string rest;
        for (const std::string& a :
             argumente(wert.substr(bild.size(), wert.size() - bild.size() - 1))) {
            if (a.find(".svg") == std::string::npos) {
                rest += (rest.empty() ? "" : ", ") + a;
            }
        }
        wert = rest.empty() ? wert : bild + rest + ")";
    }
    for (size_t url = wert.find("url("); url != std::string::npos;
         url = wert.find("url(", url + 4)) {
        size_t adresse = url + 4;
        if (adresse < wert.size() && (wert[adresse] == '"' || wert[adresse] == '\'')) {
            ++adresse;
        }
        if (wert.compare(adresse, 9, "resource:") != 0 && wert.compare(adresse, 5, "file:") != 0 &&
            wert.compare(adresse, 1, "/") != 0) {
            wert.insert(adresse, "resource://" + ordner);
        }
    }
    return wert;
}

// Every rule of the theme that gives an icon source, with that alone:
// which rule wins stays as in the theme, ahead of which these rules come.
std::string vorgezeichnete_regeln(const std::string& ordner, const std::string& datei) {
    GBytes* daten = g_resources_lookup_data(datei.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (!daten) {
        return {};
    }
    gsize laenge = 0;
    const auto* anfang = static_cast<const char*>(g_bytes_get_data(daten, &laenge));
    const std::string_view text(anfang, laenge);
    const std::string_view eigenschaft = "-gtk-icon-source:";
    std::string css;
    bool ersetzt = false;
    for (size_t q = text.find(eigenschaft); q != std::string_view::npos;
         q = text.find(eigenschaft, q + 1)) {
        const size_t auf = text.rfind('{', q);
        const size_t zu = text.find('}', q);
        if (auf == std::string_view::npos || zu == std::string_view::npos ||
            text.substr(auf, q - auf).find('}') != std::string_view::npos) {
            continue;
        }
        const size_t davor = text.rfind('}', auf);
        const size_t anfang = davor == std::string_view::npos ? 0 : davor + 1;
        const std::string_view auswahl = text.substr(anfang, auf - anfang);
        if (auswahl.find_first_of("{@") != std::string_view::npos) {
            continue;  // inside @keyframes or the like
        }
        size_t von = q + eigenschaft.size();
        const size_t bis = std::min(text.find(';', von), zu);
        while (von < bis && text[von] == ' ') {
            ++von;
        }
        std::string wert(text.substr(von, bis - von));
        while (!wert.empty() && (wert.back() == ' ' || wert.back() == '\n')) {
            wert.pop_back();
        }
        const std::string neu = ohne_vektoren(wert, ordner);
        if (wert.find(".svg") != std::string::npos && neu.find(".svg") == std::string::npos) {
            ersetzt = true;
        }
        css.append(auswahl)
            .append("{ ")
            .append(eigenschaft)
            .append(" ")
            .append(neu)
            .append("; }\n");
    }
    g_bytes_unref(daten);
    // Nothing to gain where no mark came from a vector file.
    return ersetzt ? css : std::string();
}

void anwenden() {
    GdkScreen* bildschirm = gdk_screen_get_default();
    if (!bildschirm) {
        return;
    }
    if (anbieter) {
        gtk_style_context_remove_provider_for_screen(bildschirm, GTK_STYLE_PROVIDER(anbieter));
        g_clear_object(&anbieter);
    }
    std::string ordner, regeln;
    if (!eingeschaltet || !einfach_skaliert() || !eigenes_thema(ordner, regeln)) {
        return;
    }
    const std::string css = vorgezeichnete_regeln(ordner, regeln);
    if (css.empty()) {
        return;
    }
    GtkCssProvider* neu = gtk_css_provider_new();
    GError* fehler = nullptr;
    if (!gtk_css_provider_load_from_data(neu, css.data(), static_cast<gssize>(css.size()),
                                         &fehler)) {
        g_clear_error(&fehler);
        g_object_unref(neu);
        return;
    }
    // Right above the theme, which GTK gives the settings' priority: what
    // the program or the user sets still comes first.
    anbieter = neu;
    gtk_style_context_add_provider_for_screen(bildschirm, GTK_STYLE_PROVIDER(anbieter),
                                              GTK_STYLE_PROVIDER_PRIORITY_SETTINGS + 1);
}

void thema_geaendert(GObject*, GParamSpec*, gpointer) {
    anwenden();
}

void bildschirme_geaendert(GdkScreen*, gpointer) {
    anwenden();
}

}  // namespace

void auswahlmarken_vorgezeichnet(bool an) {
    eingeschaltet = an;
    if (!verfolgt && an && gdk_screen_get_default()) {
        verfolgt = true;
        GtkSettings* einstellungen = gtk_settings_get_default();
        g_signal_connect(einstellungen, "notify::gtk-theme-name", G_CALLBACK(thema_geaendert),
                         nullptr);
        g_signal_connect(einstellungen, "notify::gtk-application-prefer-dark-theme",
                         G_CALLBACK(thema_geaendert), nullptr);
        g_signal_connect(gdk_screen_get_default(), "monitors-changed",
                         G_CALLBACK(bildschirme_geaendert), nullptr);
    }
    anwenden();
}
