#pragma once

#include "Base/Error.h"

#include <string>

namespace korvane {

// A failure of upload-state.json or of the upload lease beside it. The message is the whole
// text; `path` is always the state file's path.
class UploadStateError : public Error {
public:
    UploadStateError(std::string message, std::string path)
        : Error(std::move(message))
        , path_(std::move(path)) {}

    const std::string& path() const noexcept { return path_; }

private:
    std::string path_;
};

} // namespace korvane
