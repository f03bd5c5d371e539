#pragma once

#include <cstdint>

namespace kompas {

// Blocks the calling thread for the given time, measured on the steady clock.
void blockierend_warten(int64_t millisekunden);

}  // namespace kompas
