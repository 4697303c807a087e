#pragma once

#include "Concurrency/Clock.h"
#include "Concurrency/Lifetime.h"
#include "Concurrency/Task.h"

#include <functional>
#include <memory>
#include <optional>

namespace korvane {

// When the upload island opens and closes under the pointer: the pointer must rest 0.09 s on it
// before it opens and be gone 0.14 s before it closes; 0.3 s after closing the panel is asked to
// shrink unless the pointer came back. GUI thread only; its timers end with it.
class UploadIslandHover {
public:
    struct Callbacks {
        // Whether the panel is at its open size now.
        std::function<bool()> viewportExpanded;
        // Asks the owner to grow or shrink the panel.
        std::function<void(bool)> setExpanded;
        // Draws the island open or closed.
        std::function<void(bool expanded, bool animated)> show;
    };

    static constexpr Clock::Duration enterDelay = std::chrono::milliseconds(90);
    static constexpr Clock::Duration exitDelay = std::chrono::milliseconds(140);
    static constexpr Clock::Duration collapseDelay = std::chrono::milliseconds(300);

    static std::shared_ptr<UploadIslandHover> make(Callbacks callbacks, Clock& clock);
    UploadIslandHover(Callbacks callbacks, Clock& clock);

    void pointerEntered();
    void pointerExited();
    // Forgets hover without waiting (the island was dismissed).
    void reset();
    bool hovering() const { return hovering_; }

private:
    void pointerEvent(bool entered);
    void apply();

    Callbacks callbacks_;
    Clock& clock_;
    bool hovering_ = false;
    std::optional<Task<void>> hoverTask_;
    std::optional<Task<void>> collapseTask_;
    Lifetime lifetime_;
};

} // namespace korvane
