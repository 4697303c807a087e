/*
 * Writes picture bytes to new, randomly named files in a folder asked for at each write, and
 * clears out earlier previews before the first one. The sweep deletes by name alone, so the names
 * `write` builds must keep passing `isPreviewName`, or later sweeps would leave those files
 * behind.
 */
#include "KorvaneApp/Camera/CameraPreviewFiles.h"

#include "Crypto/Crypto.h"
#include "KorvaneApp/Camera/CameraErrors.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <utility>

namespace korvane {

namespace {

constexpr std::string_view prefix = "preview-";

// Removes the previews left in `folder`, opened without following a link, entry by entry; what
// cannot be listed or removed stays.
void sweep(const std::string& folder) {
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        return;
    }
    // From here the listing owns the descriptor and `closedir` closes it; only when `fdopendir`
    // fails must it be closed by hand.
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(descriptor), ::closedir);
    if (!listing) {
        ::close(descriptor);
        return;
    }
    while (const dirent* entry = ::readdir(listing.get())) {
        // Removing relative to the open directory keeps to the folder that was listed, even if its
        // path is renamed meanwhile. With flags 0 a subdirectory is not removed.
        if (CameraPreviewFiles::isPreviewName(entry->d_name)) {
            ::unlinkat(::dirfd(listing.get()), entry->d_name, 0);
        }
    }
}

// One `write` may take only part: of 10 bytes with 6 taken, the next round offers the other 4. A
// result of 0 counts as failure, which keeps the loop from spinning.
bool writeAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

CameraPreviewFiles::CameraPreviewFiles(std::function<std::string()> folder)
    : folder_(std::move(folder)) {}

bool CameraPreviewFiles::isPreviewName(std::string_view name) {
    if (!name.starts_with(prefix)) {
        return false;
    }
    name.remove_prefix(prefix.size());
    std::string_view stem;
    if (name.ends_with(".jpg") || name.ends_with(".png")) {
        // Both endings are 4 characters long: "1a2b.jpg" leaves "1a2b".
        stem = name.substr(0, name.size() - 4);
    } else {
        return false;
    }
    if (stem.empty()) {
        return false;
    }
    for (const char c : stem) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '-')) {
            return false;
        }
    }
    return true;
}

std::string CameraPreviewFiles::write(std::string_view bytes) {
    const std::string folder = folder_();
    // Once per object and before its first file, so the sweep never takes a preview this object
    // wrote.
    if (!prepared_) {
        sweep(folder);
        prepared_ = true;
    }
    const std::string path = folder + "/" + std::string(prefix) + Crypto::randomUUID() + ".jpg";
    // A new file of our own: never an existing one, never through a link planted in its place.
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        throw CameraDisplayError("Unable to preview the photo");
    }
    const bool complete = writeAll(descriptor, bytes);
    // Closed even after a failed write, and the result counts because some file systems report a
    // write error only at close.
    const bool closed = ::close(descriptor) == 0;
    if (!complete || !closed) {
        ::unlink(path.c_str());
        throw CameraDisplayError("Unable to preview the photo");
    }
    return path;
}

} // namespace korvane
