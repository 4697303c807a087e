#pragma once

#include "KorvaneHome/config/LogLevel.h"

namespace korvane {

// What the libraries under the application print to the terminal by themselves, Qt's debug
// messages (Qt Multimedia's decoder probing for every video played among them) and FFmpeg's own:
// only when the log level asks for debugging (debug or trace). The application's own records go
// through its logger. Called again when the level changes; main thread.
void applyLibraryMessageLevel(LogLevel level);

} // namespace korvane
