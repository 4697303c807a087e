/*
 * Walks folder trees for photos and does the small file jobs around them: listing a folder,
 * testing which paths exist, writing a new file. The walk goes depth first and appends to one
 * caller-owned vector, so files found before a failure are still in it when the exception leaves.
 * System call failures become LocalFileSystemError with the errno, which the walk reads to tell a
 * folder it may skip from one that ends it.
 */
#include "KorvaneApp/Catalog/LocalFileSystem.h"

#include "Concurrency/CancellationError.h"
#include "Concurrency/WorkerPool.h"
#include "Text/PathExtension.h"
#include "Text/Text.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

namespace {

// Keeps the fraction of a millisecond: 2 s and 500,250,000 ns give 2500.25.
double millisecondsOf(const struct timespec& time) {
    return static_cast<double>(time.tv_sec) * 1000.0 + static_cast<double>(time.tv_nsec) / 1'000'000.0;
}

// `root` stays the same through the recursion because relative paths are cut from it, while
// `isRoot` is true for the first call at most.
void walkFolder(const std::string& directory, const std::string& root, std::vector<DiscoveredFile>& files,
                const LocalFileSystem::SkipHandler& skipped, const std::function<bool()>& cancelled,
                bool isRoot) {
    if (cancelled && cancelled()) {
        throw CancellationError();
    }
    std::vector<LocalFileSystem::DirectoryEntry> entries;
    try {
        entries = LocalFileSystem::listDirectory(directory);
    } catch (const LocalFileSystemError& error) {
        // A folder below the root that this user may not read (a root-only lost+found) leaves
        // the rest of the disk scannable.
        if (!isRoot && (error.code() == EACCES || error.code() == EPERM)) {
            if (skipped) {
                skipped({LocalFileSystem::Skipped::Reason::unreadableFolder, directory, error.what()});
            }
            return;
        }
        throw;
    }
    // The slash is added only when missing, so "/" does not turn into "//". On `rootPrefix` it
    // also stops a sibling from matching: with root "/photos", "/photos/2024/a.jpg" becomes
    // "2024/a.jpg", but "/photos2/a.jpg" does not match.
    const std::string prefix = directory.ends_with('/') ? directory : directory + "/";
    const std::string rootPrefix = root.ends_with('/') ? root : root + "/";
    for (const auto& entry : entries) {
        // Names are bytes here; one that is not UTF-8 cannot be stored and named again.
        if (!Text::isValidUTF8(entry.name)) {
            if (skipped) {
                skipped({LocalFileSystem::Skipped::Reason::invalidName, directory, {}});
            }
            continue;
        }
        const std::string path = prefix + entry.name;
        unsigned char type = entry.type;
        // Some file systems do not give the type in the directory entry. lstat, unlike stat,
        // reports a link as a link, so it is still left out below.
        if (type == DT_UNKNOWN) {
            struct stat status {};
            if (::lstat(path.c_str(), &status) != 0) {
                throw LocalFileSystemError(errno, "lstat", path);
            }
            type = S_ISLNK(status.st_mode)   ? DT_LNK
                   : S_ISDIR(status.st_mode) ? DT_DIR
                   : S_ISREG(status.st_mode) ? DT_REG
                                             : 0;
        }
        if (type == DT_DIR) {
            walkFolder(path, root, files, skipped, cancelled, false);
            continue;
        }
        // Links, sockets, pipes and devices end here. As a link is never entered, a link to a
        // parent folder cannot make the recursion endless.
        if (type != DT_REG) {
            continue;
        }
        // The extension is tested before stat, so other files cost no further system call.
        const std::string extension = LocalFileSystem::fileExtension(entry.name);
        if (!localPhotoExtensions().count(extension)) {
            continue;
        }
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0) {
            throw LocalFileSystemError(errno, "stat", path);
        }
        DiscoveredFile file;
        file.canonicalPath = path;
        file.filename = entry.name;
        file.relativePath = path.starts_with(rootPrefix) ? path.substr(rootPrefix.size()) : path;
        file.fileExtension = extension;
        file.size = static_cast<std::int64_t>(status.st_size);
        file.mtimeMs = millisecondsOf(status.st_mtim);
        files.push_back(std::move(file));
    }
}

} // namespace

void LocalFileSystem::walk(const std::string& directory, const std::string& root,
                           std::vector<DiscoveredFile>& files, const SkipHandler& skipped,
                           const std::function<bool()>& cancelled) {
    // A walk started below `root` treats its own start folder as a subfolder: if it may not be
    // read, it is reported and skipped, not thrown.
    walkFolder(directory, root, files, skipped, cancelled, directory == root);
}

// Reads the whole folder and closes it before returning, so a deep walk holds no handle open per
// level.
std::vector<LocalFileSystem::DirectoryEntry> LocalFileSystem::listDirectory(const std::string& directory) {
    DIR* dir = ::opendir(directory.c_str());
    if (!dir) {
        throw LocalFileSystemError(errno, "scandir", directory);
    }
    std::vector<DirectoryEntry> entries;
    while (const dirent* entry = ::readdir(dir)) {
        // Copied at once, as the next readdir may overwrite the entry.
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        entries.push_back({name, entry->d_type});
    }
    ::closedir(dir);
    return entries;
}

std::string LocalFileSystem::fileExtension(const std::string& name) {
    return Text::lowercasedPathExtension(name);
}

Async<std::vector<std::string>> LocalFileSystem::existingPaths(std::vector<std::string> paths) {
    co_return co_await WorkerPool::shared().run([paths = std::move(paths)] {
        std::vector<std::string> existing;
        for (const std::string& path : paths) {
            // F_OK asks only whether the path exists, not whether it can be read. access follows
            // links, so a link with no target counts as missing.
            if (::access(path.c_str(), F_OK) == 0) {
                existing.push_back(path);
            }
        }
        return existing;
    });
}

void LocalFileSystem::writeNewFile(std::string_view bytes, const std::string& path) {
    int fd = -1;
    do {
        // O_EXCL makes an existing name fail with EEXIST, even if it is a link, so nothing is
        // overwritten.
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        throw LocalFileSystemError(errno, "open", path);
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
        // write may take only part: if 4 of 10 bytes go out, the next turn starts at byte 4 with 6
        // left.
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A return of 0 sets no errno, so EIO stands in. The code is saved before close, which
            // may change errno.
            const int code = n == 0 ? EIO : errno;
            ::close(fd);
            throw LocalFileSystemError(code, "write", path);
        }
        written += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

} // namespace korvane
