#pragma once

#include "Concurrency/Async.h"

namespace korvane {

// The transfer model's open panels. Each shows the panel, hands what the user picked to the
// uploads and answers whether anything was picked; a cancelled panel answers false. Handing the
// choice over can fail, and then the call throws. GUI thread only.
class UploadsChooser {
public:
    virtual ~UploadsChooser() = default;
    // Photos and videos, files and folders alike, several at once.
    virtual Async<bool> chooseFiles() = 0;
    // Folders only, several at once.
    virtual Async<bool> chooseFolders() = 0;
};

} // namespace korvane
