#pragma once

#include "Concurrency/Async.h"

#include <functional>
#include <string>

namespace korvane {

// Whether a video can play here: the file at an http or https address (or a local path) opens as
// a container we read, holds a video stream, and a decoder for that stream's codec exists. Answers
// no for anything else, never throws for the file's sake.
struct PlayableProbe {
    // Blocks while it reads the file's head; `shouldStop` is asked while it waits on the network,
    // and a stop answers no. A server that goes silent for 30 seconds answers no.
    static bool readPlayable(const std::string& address, const std::function<bool()>& shouldStop = {});
    // The same on the WorkerPool; cancelling the calling task stops the read and ends the wait
    // with CancellationError.
    static Async<bool> playable(std::string address);
};

} // namespace korvane
