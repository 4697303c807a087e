#pragma once

#include <string>

namespace korvane {

// One uploaded photo whose arrival in the library is to be confirmed.
struct UploadConfirmCandidate {
    std::string id; // the photo task's identifier, the client key of the lookup
    std::string name;
    std::string capturedAt;

    bool operator==(const UploadConfirmCandidate&) const = default;
};

} // namespace korvane
