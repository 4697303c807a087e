#pragma once

#include "KorvaneApp/Camera/CameraContentPaths.h"
#include "KorvaneApp/Camera/CameraErrors.h"
#include "KorvaneApp/Camera/CameraJSONReaders.h"
#include "KorvaneApp/Camera/CameraService.h"
#include "KorvaneCCAPI/errors/CCAPIError.h"
#include "KorvaneHome/logging/MemoryLogDestination.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane::testing {

// Keeps what the service tells the screens, in order.
class RecordingCameraOutput final : public CameraServiceOutput {
public:
    std::vector<CameraState> states;
    std::vector<CameraEventNotice> notices;
    std::vector<std::string> frames;
    std::vector<std::optional<CameraLiveViewInfo>> infos;
    std::vector<CameraTransferState> transfers;

    void state(const CameraState& state) override { states.push_back(state); }
    void event(const CameraEventNotice& notice) override { notices.push_back(notice); }
    void frame(std::string bytes) override { frames.push_back(std::move(bytes)); }
    void liveViewInfo(const std::optional<CameraLiveViewInfo>& info) override { infos.push_back(info); }
    void transfer(const CameraTransferState& state) override { transfers.push_back(state); }
};

// The message of the error a piece of work ended with; "no error" when it succeeded.
inline std::string messageOf(const std::exception_ptr& error) {
    try {
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

// The case of the camera client's error a piece of work ended with; none for any other outcome.
inline std::optional<CCAPIError::Kind> clientErrorOf(const std::exception_ptr& error) {
    try {
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const CCAPIError& e) {
        return e.kind();
    } catch (...) {
    }
    return std::nullopt;
}

// The kind of the session's own error a piece of work ended with; none for any other outcome.
inline std::optional<CameraServiceError::Kind> kindOf(const std::exception_ptr& error) {
    try {
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const CameraServiceError& e) {
        return e.kind();
    } catch (...) {
    }
    return std::nullopt;
}

// The "Camera read failed" records written to `log`, in order.
inline std::vector<std::string> readFailures(const MemoryLogDestination& log) {
    std::vector<std::string> found;
    for (const auto& line : log.lines()) {
        if (line.find("\"event\":\"camera.read_failed\"") != std::string::npos) {
            found.push_back(line);
        }
    }
    return found;
}

// `count` characters as the user sees them, each an "e" with a combining acute accent (three
// bytes), so that a check counting bytes or scalars would refuse them.
inline std::string accented(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += "e\xCC\x81";
    }
    return text;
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
