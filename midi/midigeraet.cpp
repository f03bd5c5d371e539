#include "midi/midigeraet.h"

int32_t midigeraet = -1;
