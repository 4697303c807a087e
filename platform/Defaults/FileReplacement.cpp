#include "Defaults/FileReplacement.h"

#include "Defaults/PrivateFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

namespace {

std::string failureText(const std::string& operation, const std::filesystem::path& path, int code) {
    // strerror follows the user's locale once the interface layer has set it; messages and logs
    // keep the C library's own English text.
    const char* text = ::strerrordesc_np(code);
    return operation + " " + path.string() + ": " + (text ? text : "Unknown error " + std::to_string(code)) +
           " (errno " + std::to_string(code) + ")";
}

} // namespace

FileFailure::FileFailure(std::string operation, std::filesystem::path path, int code)
    : Error(failureText(operation, path, code))
    , operation_(std::move(operation))
    , path_(std::move(path))
    , code_(code) {}

void replaceFile(const std::filesystem::path& path, std::string_view contents, mode_t mode) {
    const std::filesystem::path folder = path.parent_path();
    makeMissingFolders(folder);
    std::string temporary = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    const int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0) {
        throw FileFailure("open", temporary, errno);
    }
    auto failed = [&](const char* operation, const std::filesystem::path& on) {
        const int code = errno;
        ::close(descriptor);
        ::unlink(temporary.c_str());
        return FileFailure(operation, on, code);
    };
    for (std::size_t written = 0; written < contents.size();) {
        const ssize_t n = ::write(descriptor, contents.data() + written, contents.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw failed("write", temporary);
        }
        written += static_cast<std::size_t>(n);
    }
    if (::fchmod(descriptor, mode) != 0) {
        throw failed("fchmod", temporary);
    }
    if (::close(descriptor) != 0) {
        const int code = errno;
        ::unlink(temporary.c_str());
        throw FileFailure("close", temporary, code);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int code = errno;
        ::unlink(temporary.c_str());
        throw FileFailure("rename", path, code);
    }
}

} // namespace korvane
