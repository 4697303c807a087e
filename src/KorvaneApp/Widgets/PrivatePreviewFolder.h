#pragma once

#include "Base/Error.h"

#include <string>
#include <string_view>

namespace korvane {

// A private folder that could not be made, or that is not ours: the system's error number, the
// call that failed and the folder.
class PrivateFolderError : public Error {
public:
    PrivateFolderError(int code, std::string syscall, std::string path);

    int code() const noexcept { return code_; }
    const std::string& syscall() const noexcept { return syscall_; }
    const std::string& path() const noexcept { return path_; }

private:
    int code_;
    std::string syscall_;
    std::string path_;
};

// The folder of the temporary pictures handed to the own preview window:
// "Korvane/photo-previews" in the user's cache folder, made 0700 and refused when it is a
// symbolic link or another user's, so no one else can plant or read previews there.
std::string privatePreviewFolder();

// A folder of that name inside the preview folder, made and checked the same way, for the
// previews of one part of the application.
std::string privatePreviewFolder(std::string_view inside);

} // namespace korvane
