#pragma once

#include "KorvaneApp/Camera/CameraServiceDependencies.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The camera service's one way to the screens: its parts (the session, the cards, the saved and
// found cameras) run on strands of their own, and each hands what it has to tell here, where it
// goes out one at a time in the order it came. Keeps the last state each part gave, so that every
// `CameraState` sent is whole. Safe from any thread.
class CameraPublisher {
public:
    explicit CameraPublisher(std::shared_ptr<CameraServiceOutput> output);

    // The session's state (its saved and found cameras are ignored) joined with the saved and
    // found cameras kept last.
    CameraState withCameras(CameraState session) const;
    // Keeps the session's part of `session` and sends the whole state; returns it.
    CameraState publishSession(CameraState session);
    // Keeps the session's part of `session` without sending anything.
    void keepSession(CameraState session);
    // Keeps the saved and found cameras; `send` sends the whole state. Returns the whole state.
    CameraState cameras(std::vector<SavedCameraConnection> saved, bool discovering,
                        std::vector<FoundCamera> discovered, bool send);

    void event(const CameraEventNotice& notice);
    void frame(std::string bytes);
    void liveViewInfo(const std::optional<CameraLiveViewInfo>& info);
    void transfer(const CameraTransferState& state);

    // From now on nothing reaches the output.
    void close();

private:
    void keepSessionLocked(CameraState session);

    mutable std::mutex mutex_;
    std::shared_ptr<CameraServiceOutput> output_;
    CameraState state_;
};

} // namespace korvane
