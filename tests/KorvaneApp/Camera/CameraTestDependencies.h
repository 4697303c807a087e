#pragma once

#include "KorvaneApp/Camera/CameraService.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace korvane::testing {

// What a session under test needs besides its clients: no discovery, no folder chosen, no cause
// found for a camera that does not answer, and the test's clock.
inline CameraService::Dependencies
dependenciesWith(std::function<std::shared_ptr<CameraClient>(const CameraClientOptions&)> make,
                 std::shared_ptr<Clock> clock) {
    CameraService::Dependencies dependencies;
    dependencies.makeClient = std::move(make);
    dependencies.makeDiscovery = [] { return std::shared_ptr<CameraDiscovering>(); };
    dependencies.chooseDirectory = []() -> Async<std::optional<std::string>> { co_return std::nullopt; };
    dependencies.unreachableCause = [](std::string, int) -> Async<std::optional<std::string>> {
        co_return std::nullopt;
    };
    dependencies.clock = std::move(clock);
    return dependencies;
}

} // namespace korvane::testing
