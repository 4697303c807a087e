#pragma once

#include "Base/Error.h"
#include "KorvaneHome/files/POSIXFailure.h"

#include <optional>
#include <string>

namespace korvane {

// A failure of the credentials file. The message is the complete text shown to users; the
// underlying POSIXFailure is there exactly when a system call failed, and absent when the
// file's content is at fault.
class CredentialsError : public Error {
public:
    CredentialsError(std::string message, std::string path,
                     std::optional<POSIXFailure> underlying = std::nullopt);

    const std::string& path() const noexcept { return path_; }
    const std::optional<POSIXFailure>& underlyingFailure() const noexcept { return underlyingFailure_; }

private:
    std::string path_;
    std::optional<POSIXFailure> underlyingFailure_;
};

} // namespace korvane
