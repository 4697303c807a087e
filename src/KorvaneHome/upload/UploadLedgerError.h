#pragma once

#include "Base/Error.h"

#include <optional>
#include <string>

namespace korvane {

// The ledger file could not be read, updated or rewritten. `cause` is the printed description of
// the failure underneath (a file system call or the lock), kept as text because that is what the
// upload side shows and logs.
class UploadLedgerError : public Error {
public:
    UploadLedgerError(std::string message, std::string path, std::optional<std::string> cause,
                      std::exception_ptr underlying = nullptr)
        : Error(std::move(message), std::move(underlying))
        , path_(std::move(path))
        , cause_(std::move(cause)) {}

    const std::string& path() const noexcept { return path_; }
    const std::optional<std::string>& cause() const noexcept { return cause_; }

private:
    std::string path_;
    std::optional<std::string> cause_;
};

// What the caller asked to record or forget, or the scope it gave, cannot be written.
class UploadLedgerInvalidInput : public Error {
public:
    explicit UploadLedgerInvalidInput(std::string message)
        : Error(std::move(message)) {}

    friend bool operator==(const UploadLedgerInvalidInput& a, const UploadLedgerInvalidInput& b) {
        return a.message() == b.message();
    }
};

} // namespace korvane
