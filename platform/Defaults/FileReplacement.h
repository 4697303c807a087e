#pragma once

#include "Base/Error.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace korvane {

// A failed file system call: which one, on which path, and the error number right after it. The
// message reads "<operation> <path>: <the C library's English text> (errno <code>)".
class FileFailure : public Error {
public:
    FileFailure(std::string operation, std::filesystem::path path, int code);

    const std::string& operation() const noexcept { return operation_; }
    const std::filesystem::path& path() const noexcept { return path_; }
    int code() const noexcept { return code_; }

private:
    std::string operation_;
    std::filesystem::path path_;
    int code_;
};

// Replaces the file's contents whole: written to a temporary sibling, given `mode`, then renamed
// over the file, so a reader sees the old contents or the new, never a part. Missing parent
// folders are made with mode 0700. Throws FileFailure; a failed write leaves no temporary behind.
void replaceFile(const std::filesystem::path& path, std::string_view contents, mode_t mode);

} // namespace korvane
