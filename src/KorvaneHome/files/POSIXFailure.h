#pragma once

#include "Base/Error.h"

#include <cstdint>
#include <string>

namespace korvane {

// The failure of one file system call: which call, on which path, and the error number
// read right after it. The message reads "<operation> <path>: <platform text> (errno <code>)".
class POSIXFailure : public Error {
public:
    POSIXFailure(std::string operation, std::string path, std::int32_t code);

    const std::string& operation() const noexcept { return operation_; }
    const std::string& path() const noexcept { return path_; }
    std::int32_t code() const noexcept { return code_; }

    bool isNotFound() const noexcept { return code_ == 2; }
    bool isAlreadyExists() const noexcept { return code_ == 17; }

    // The platform's standard, untranslated text for an error number.
    static std::string describe(std::int32_t code);

private:
    std::string operation_;
    std::string path_;
    std::int32_t code_;
};

} // namespace korvane
