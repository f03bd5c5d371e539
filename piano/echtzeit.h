#pragma once

namespace kompas {

// Asks for real-time scheduling of the calling thread, as desktop audio
// programs do for the thread that feeds the sound card: directly where the
// system allows it (RLIMIT_RTPRIO, or the right to raise it), else through
// rtkit on the system bus. Returns whether it was granted; a refusal is not
// an error and is reported nowhere.
bool echtzeit_anfordern();

}  // namespace kompas
