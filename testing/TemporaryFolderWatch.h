#pragma once

#include "testing/EnvironmentVariables.h"
#include "testing/TemporaryDirectory.h"

#include <string>
#include <vector>

namespace korvane::testing {

// Points TMPDIR at a fresh folder of the test's own while it lives and records every file made
// in it, even one removed again at once: what a run killed at that moment would have left in the
// system's temporary folder.
class TemporaryFolderWatch {
public:
    TemporaryFolderWatch();
    ~TemporaryFolderWatch();
    TemporaryFolderWatch(const TemporaryFolderWatch&) = delete;
    TemporaryFolderWatch& operator=(const TemporaryFolderWatch&) = delete;

    const std::string& path() const { return folder_.path(); }
    // The names made in the folder so far, in order.
    std::vector<std::string> created();

private:
    TemporaryDirectory folder_;
    EnvironmentVariables environment_;
    int notifications_ = -1;
    std::vector<std::string> created_;
};

} // namespace korvane::testing
