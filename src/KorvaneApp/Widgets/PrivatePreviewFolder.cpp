/*
 * Makes the cache folder, then photo-previews inside it, then on request a named folder inside
 * that, parent before child, turning a FileFailure from the first into PrivateFolderError.
 */
#include "KorvaneApp/Widgets/PrivatePreviewFolder.h"

#include "Defaults/FileReplacement.h"
#include "Defaults/PrivateFolder.h"
#include "KorvaneDesktop/DesktopDataPaths.h"

#include <cerrno>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace korvane {

namespace {

// Makes `folder` 0700 unless it is there, then insists it is a real folder of this user (not a
// link to one, not someone else's) reachable by this user alone.
std::string madePrivate(const std::string& folder) {
    // EEXIST is let through because the folder usually outlives a run; whatever stands there still
    // has to pass the checks below.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throw PrivateFolderError(errno, "mkdir", folder);
    }
    struct stat status {};
    // lstat reports a link itself, where stat would describe its target.
    if (::lstat(folder.c_str(), &status) != 0) {
        throw PrivateFolderError(errno, "lstat", folder);
    }
    // The call succeeded, so errno says nothing here and EPERM stands for the refusal.
    if (S_ISLNK(status.st_mode) || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()) {
        throw PrivateFolderError(EPERM, "lstat", folder);
    }
    // An existing folder may be wider: one found at 0755 is brought to 0700.
    if ((status.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) {
        throw PrivateFolderError(errno, "chmod", folder);
    }
    return folder;
}

} // namespace

PrivateFolderError::PrivateFolderError(int code, std::string syscall, std::string path)
    : Error(std::system_category().message(code) + " (" + syscall + " " + path + ")")
    , code_(code)
    , syscall_(std::move(syscall))
    , path_(std::move(path)) {}

std::string privatePreviewFolder() {
    const std::string base = DesktopDataPaths::cacheDirectory();
    try {
        makePrivateFolder(base);
    } catch (const FileFailure& failure) {
        throw PrivateFolderError(failure.code(), failure.operation(), failure.path().string());
    }
    return madePrivate(base + "/photo-previews");
}

std::string privatePreviewFolder(std::string_view inside) {
    return madePrivate(privatePreviewFolder() + "/" + std::string(inside));
}

} // namespace korvane
