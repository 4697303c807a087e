#pragma once

#include "Concurrency/Async.h"
#include "KorvaneApp/Camera/CameraSessionTypes.h"

#include <functional>

namespace korvane {

// A search for cameras on the local network. `start` reports each camera found through `found`
// and calls `finished` once when the search ends by itself (or cannot search at all); `stop`
// ends it at once without calling `finished`. Both run on the discovery's own strand and return
// when done there; the callbacks come from that strand and must not block.
class CameraDiscovering {
public:
    virtual ~CameraDiscovering() = default;

    virtual Async<void> start(std::function<void(FoundCamera)> found, std::function<void()> finished) = 0;
    virtual Async<void> stop() = 0;
};

} // namespace korvane
