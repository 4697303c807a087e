#pragma once

#include "KorvaneAppCore/assistant/TobrinReplyBlock.h"

namespace korvane {

// A view of one kind of reply block. The reply view makes one the first time a block id occurs,
// keeps it while the id keeps occurring and hands it the block again on every update of the
// reply, each streaming snapshot included. A view acts only on blocks of its own kind, ignores
// the others, and does nothing when what it shows did not change. (`update` is QWidget's own, so
// the block arrives through `setBlock`.)
class TobrinBlockView {
public:
    virtual ~TobrinBlockView() = default;
    virtual void setBlock(const TobrinReplyBlock& block) = 0;
    // Whether the user started something in the view that is still going.
    virtual bool isBusy() const { return false; }
};

} // namespace korvane
