// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/myapp.h"

wxIMPLEMENT_APP(MyApp);
