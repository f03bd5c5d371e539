// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <wx/string.h>

// One line "Device ID #<index>: <name>" with CR LF per readable port, in the
// ports' own numbering: a port whose name cannot be read leaves a gap.
wxString portliste_text(const std::vector<std::optional<std::string>>& ports);

// The device number typed by the user: optional leading white space, an
// optional sign and decimal digits, nothing else, within 32 bits. Anything
// else leaves `nummer` unchanged and returns false.
bool geraetenummer_lesen(const wxString& eingabe, int32_t& nummer);
