// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class wxString;
class wxWindow;

// Gives a control the name that a screen reader speaks for it; nothing on
// screen changes. `beschriftung`, where given, is the text that stands by
// the control: a screen reader reads it as the control's label too.
void zugaenglich_benennen(wxWindow& steuerelement, const wxString& name,
                          wxWindow* beschriftung = nullptr);
