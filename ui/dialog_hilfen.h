// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <wx/defs.h>

#include <vector>

class wxDialog;
class wxListBox;
class wxRadioBox;
class wxWindow;

// The indices of the entries marked in a list, in ascending order.
std::vector<int> markierte_eintraege(const wxListBox& liste);

// The last steps of a trainer's creation: the keyboard starts at the first
// control (whatever the window system would pick by position), the dialog
// takes the size its sizer asks for as its size and minimum size, and it is
// centred on its parent.
void dialog_fertigstellen(wxDialog& dialog, wxWindow& erstes_steuerelement);

// The play-mode choice "Vorspielen:" of both trainers: its four choices in
// one column, "Aufsteigend" selected; the index of a choice is its play mode.
wxRadioBox* spielart_wahl_erzeugen(wxWindow& dialog, wxWindowID id);
