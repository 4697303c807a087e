#pragma once

#include "Concurrency/Async.h"
#include "KorvaneTransfer/hub/HubBlocks.h"
#include "KorvaneTransfer/hub/TransferHalves.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace korvane {

// The hub's listeners on both halves. They run on the halves' own threads, so they only write
// what was reported into the mirror and wake the owner, which must reach itself weakly: a burst
// of state changes wakes it once, until it lowers the change flag.
class HalfSubscriptions {
public:
    struct Wakes {
        std::function<void()> changed;   // a half's state changed
        std::function<void()> review;    // a half's review moved on
        std::function<void()> preflight; // a half's preflight answered
    };

    HalfSubscriptions(std::shared_ptr<TransferPhotoHalf> photos, std::shared_ptr<TransferVideoHalf> videos,
                      std::shared_ptr<HubMirror> mirror, std::shared_ptr<HubFlag> changes);

    Async<void> attach(Wakes wakes);
    // Takes every listener off both halves; nothing when none was attached.
    Async<void> detach();

private:
    std::shared_ptr<TransferPhotoHalf> photos_;
    std::shared_ptr<TransferVideoHalf> videos_;
    std::shared_ptr<HubMirror> mirror_;
    std::shared_ptr<HubFlag> changes_;
    std::optional<std::pair<std::string, std::string>> ids_;
};

} // namespace korvane
