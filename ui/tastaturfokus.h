// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class wxEvent;

// Gives the keyboard to every window the program shows, and back to the main
// window when a dialog goes. A desktop's window manager does this by itself;
// on a bare X server (no window manager) the keys would otherwise stay with
// a window that no longer takes them. Called for every event of the program;
// it only looks at windows being shown or hidden.
void tastaturfokus_nachfuehren(wxEvent& ereignis);
