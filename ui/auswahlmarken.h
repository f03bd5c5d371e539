// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// GTK's own themes (Adwaita, HighContrast) mark a checked check or radio
// button with a picture they have twice: as a vector file and drawn ahead
// as a PNG. Drawn from the PNG, the mark has the same pixels at scale 1,
// and the program does not load an SVG renderer (librsvg, some 8 MB
// resident) for three small marks. Follows changes of the theme and of the
// screens' scale: with a theme of its own files, or at a larger scale where
// the PNG would be enlarged, the theme draws as it would anyway.
// `an` false: the theme draws everything as it would, from then on.
void auswahlmarken_vorgezeichnet(bool an = true);
