#pragma once

#include "Concurrency/Event.h"
#include "KorvaneApp/Camera/CameraFrameDecoder.h"

#include <optional>
#include <utility>

namespace korvane {

// The newest decoded live-view frame, kept for the screen to take when it paints: frames that
// come faster than the screen paints replace one another, and only the last of them is drawn.
// GUI thread only.
class CameraNewestFrame {
public:
    CameraNewestFrame() = default;
    CameraNewestFrame(const CameraNewestFrame&) = delete;
    CameraNewestFrame& operator=(const CameraNewestFrame&) = delete;

    // None before the first frame and since the picture was emptied.
    const std::optional<CameraLiveFrame>& frame() const { return frame_; }
    // Told when `frame()` has changed; the frame itself is taken when the screen paints.
    Event<> onChange;

    void keep(CameraLiveFrame frame) {
        frame_ = std::move(frame);
        onChange();
    }
    void clear() {
        if (!frame_) {
            return;
        }
        frame_.reset();
        onChange();
    }

private:
    std::optional<CameraLiveFrame> frame_;
};

} // namespace korvane
