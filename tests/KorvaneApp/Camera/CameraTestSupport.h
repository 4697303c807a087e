#pragma once

#include "KorvaneApp/Camera/CameraContentPaths.h"
#include "KorvaneApp/Camera/CameraService.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace korvane::testing {

// The message of the error a piece of work ended with; "no error" when it succeeded.
inline std::string messageOf(const std::exception_ptr& error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

// The identifier of a path on the camera's cards, as a camera of version 110 lists it.
inline std::string idOf(const std::string& path) {
    return contentIdentifier("/ccapi/ver110/contents/" + path);
}

// A session's dependencies with clients from `make`, no discovery, no folder and no cause for an
// unreachable camera.
inline CameraService::Dependencies
sessionDependencies(std::function<std::shared_ptr<CameraClient>(const CameraClientOptions&)> make,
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
