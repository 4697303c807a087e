/*
 * Wraps the Linux file calls so that callers get plain values, or a POSIXFailure that carries the
 * operation, the path and the error number. Most failures go through one throwing helper, while a
 * few functions answer with an empty optional or false where absence or refusal is an ordinary
 * result. Small whole-file reads and the opening of regular files are handed to RegularFile, whose
 * own exception type is translated on the way out. Descriptors belong to Descriptor or ReadHandle,
 * which close them on every exit, and the positional reads share one loop over a ReadHandle. Path
 * standardizing and parent lookup work on text alone, and directory creation is built on both.
 */
#include "KorvaneHome/files/POSIX.h"

#include "Defaults/FileReplacement.h"
#include "Defaults/RegularFileReading.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>

namespace korvane::POSIX {

namespace {

// The error number comes in as an argument, so it is fixed at the call, before building the
// exception can disturb errno.
[[noreturn]] void fail(const char* operation, const std::string& path, int code) {
    throw POSIXFailure(operation, path, code);
}

double seconds(const struct timespec& ts) {
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

FileStatus makeStatus(const struct stat& st) {
    FileStatus status;
    // The mask keeps the permission, setuid, setgid and sticky bits and drops the file type, which
    // the three flags below carry instead.
    status.mode = static_cast<Mode>(st.st_mode & 07777);
    status.size = static_cast<std::int64_t>(st.st_size);
    status.modified = seconds(st.st_mtim);
    status.modifiedMilliseconds =
        static_cast<double>(st.st_mtim.tv_sec) * 1000.0 + static_cast<double>(st.st_mtim.tv_nsec) / 1e6;
    // Whole nanoseconds are exact. The floating-point seconds are not: around 1.7 billion seconds
    // a double moves in steps of roughly 0.24 microseconds, so two close writes can look equal
    // there.
    status.modifiedNanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 +
                                 static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    status.inode = static_cast<std::uint64_t>(st.st_ino);
    status.device = static_cast<std::uint64_t>(st.st_dev);
    // The change time also moves on a chmod or when the modification time is set by hand, so it
    // shows changes that the modification time can hide.
    status.changedNanoseconds = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 +
                                static_cast<std::int64_t>(st.st_ctim.tv_nsec);
    status.owner = static_cast<std::uint32_t>(st.st_uid);
    status.isDirectory = S_ISDIR(st.st_mode);
    status.isRegularFile = S_ISREG(st.st_mode);
    // Can be true only for a status taken with lstat; stat and fstat describe what a link leads
    // to.
    status.isSymbolicLink = S_ISLNK(st.st_mode);
    return status;
}

std::span<const std::uint8_t> asBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// An empty HOME counts as unset, and the user's entry in the password database is tried next. With
// neither, the result is empty.
std::string homeForTilde() {
    if (const char* home = std::getenv("HOME"); home && *home) {
        return home;
    }
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) {
        return entry->pw_dir;
    }
    return {};
}

} // namespace

Descriptor::~Descriptor() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

ReadHandle::ReadHandle(ReadHandle&& other) noexcept
    : path_(std::move(other.path_))
    , descriptor_(other.descriptor_) {
    // The source gives up its descriptor, otherwise both destructors would close the same number,
    // which by then may belong to another file.
    other.descriptor_ = -1;
}

ReadHandle& ReadHandle::operator=(ReadHandle&& other) noexcept {
    // Without this check a self-move would close the handle's own descriptor and then go on
    // holding its number.
    if (this != &other) {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
        path_ = std::move(other.path_);
        descriptor_ = other.descriptor_;
        other.descriptor_ = -1;
    }
    return *this;
}

ReadHandle::~ReadHandle() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

FileStatus ReadHandle::status() const {
    struct stat st {};
    if (::fstat(descriptor_, &st) != 0) {
        fail("fstat", path_, errno);
    }
    return makeStatus(st);
}

FileStatus fileStatus(const std::string& path, bool followLinks) {
    struct stat st {};
    int rc = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (rc != 0) {
        fail("stat", path, errno);
    }
    return makeStatus(st);
}

std::optional<FileStatus> fileStatusIfExists(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // Only ENOENT means absent, which includes a link whose target is gone. Other errors, such
        // as a folder that may not be searched, are thrown, so they can't be mistaken for a
        // missing file.
        if (errno == ENOENT) {
            return std::nullopt;
        }
        fail("stat", path, errno);
    }
    return makeStatus(st);
}

std::optional<std::string> currentDirectory() {
    // getcwd with no buffer allocates one of the length needed: a fixed buffer would fail for a
    // directory deeper than it.
    std::unique_ptr<char, decltype(&std::free)> path(::getcwd(nullptr, 0), &std::free);
    if (!path) {
        return std::nullopt;
    }
    return std::string(path.get());
}

std::optional<std::uint64_t> freeSpace(int folder) {
    struct statvfs space {};
    if (::fstatvfs(folder, &space) != 0) {
        return std::nullopt;
    }
    // Counts the blocks open to unprivileged users, not those kept back for root. The count is in
    // units of f_frsize, so f_bsize would be the wrong factor.
    return static_cast<std::uint64_t>(space.f_bavail) * static_cast<std::uint64_t>(space.f_frsize);
}

std::optional<std::uint64_t> freeSpace(const std::string& folder) {
    struct statvfs space {};
    if (::statvfs(folder.c_str(), &space) != 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(space.f_bavail) * static_cast<std::uint64_t>(space.f_frsize);
}

// Works on the text alone: nothing is looked up on disk and links are not resolved. "/a/./b//../c"
// becomes "/a/c": the dot and the empty component are skipped, and ".." takes "b" away again. In a
// relative path ".." is kept, because what it would cancel is unknown.
std::string standardizePath(std::string_view input) {
    std::string expanded;
    // Only "~" alone or before a slash is expanded; "~name" stays an ordinary component.
    if (!input.empty() && input[0] == '~' && (input.size() == 1 || input[1] == '/')) {
        expanded = homeForTilde();
        expanded += input.substr(1);
    }
    const std::string_view path = expanded.empty() ? std::string_view(input) : std::string_view(expanded);
    const bool absolute = !path.empty() && path[0] == '/';
    // The components kept are written straight into the result, joined by slashes: a scan
    // standardizes every path of a large folder, each of many components.
    std::string result = absolute ? "/" : "";
    result.reserve(path.size());
    std::size_t kept = 0;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        const std::string_view component = path.substr(start, end - start);
        start = end + 1;
        if (component.empty() || component == ".") {
            continue;
        }
        if (component == ".." && absolute) {
            // Above the root there is nothing to drop, so "/../a" becomes "/a".
            if (kept > 0) {
                --kept;
                // Cuts the last component with its slash: "/a/b" becomes "/a". When the last one
                // goes, one character is kept, so "/a" becomes "/" and not an empty text.
                result.resize(kept == 0 ? 1 : result.rfind('/'));
            }
            continue;
        }
        // The first component needs no slash: an absolute result already starts with one and a
        // relative result must not.
        if (kept > 0) {
            result += '/';
        }
        result += component;
        ++kept;
    }
    return result;
}

// "/a/b/" gives "/a", "/a" gives "/", and a bare "a" gives an empty text, since it names no
// folder. Repeated slashes before the last component go too: "/a//b" gives "/a".
std::string deletingLastPathComponent(const std::string& input) {
    std::string path = input;
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {};
    }
    if (slash == 0) {
        return "/";
    }
    path.resize(slash);
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// Climbs from the path to the nearest ancestor that exists, then makes the missing folders on the
// way back down. Folders that were already there keep their mode, and new ones get the given mode
// less the umask.
void createDirectories(const std::string& input, Mode mode) {
    std::vector<std::string> missing;
    std::string path = standardizePath(input);
    while (!path.empty() && path != "/") {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) {
            break;
        }
        missing.push_back(path);
        path = deletingLastPathComponent(path);
    }
    // The list runs from the deepest folder up, so it is walked backwards. If only "/a" exists,
    // "/a/b/c" was listed before "/a/b", and "/a/b" has to be made first. EEXIST is accepted
    // because another process may have made the folder since the check.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), mode) != 0 && errno != EEXIST) {
            fail("mkdir", *it, errno);
        }
    }
}

void makeDirectory(const std::string& path, Mode mode) {
    if (::mkdir(path.c_str(), mode) != 0) {
        fail("mkdir", path, errno);
    }
}

void changeMode(const std::string& path, Mode mode) {
    if (::chmod(path.c_str(), mode) != 0) {
        fail("chmod", path, errno);
    }
}

void removeDirectory(const std::string& path) {
    if (::rmdir(path.c_str()) != 0) {
        fail("rmdir", path, errno);
    }
}

std::string makeUniqueDirectory(const std::string& prefix) {
    std::string pattern = prefix + "XXXXXX";
    // mkdtemp writes the chosen name over the six placeholders in this very buffer, which is why
    // the pattern itself is returned. The folder is made with mode 0700.
    if (!::mkdtemp(pattern.data())) {
        fail("mkdtemp", pattern, errno);
    }
    return pattern;
}

void removeTree(const std::string& path) {
    std::error_code error;
    // Links inside the tree are removed, not followed, and a path that doesn't exist is no error.
    std::filesystem::remove_all(path, error);
    if (error) {
        fail("remove", path, error.value());
    }
}

std::string temporaryDirectory() {
    const char* configured = std::getenv("TMPDIR");
    // A relative TMPDIR is ignored, as its meaning would change with the current directory.
    std::string folder = configured && configured[0] == '/' ? configured : "/tmp";
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

void removeFile(const std::string& path) {
    // A file already gone counts as removed, so cleanup code can call this without checking first.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        fail("unlink", path, errno);
    }
}

void rename(const std::string& source, const std::string& target) {
    if (::rename(source.c_str(), target.c_str()) != 0) {
        fail("rename", source, errno);
    }
}

// Returns false when the target exists and leaves both files alone. The kernel checks and renames
// in one step, so no other process can create the target in between.
bool renameNoReplace(const std::string& source, const std::string& target) {
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    const int code = errno;
    if (code == EEXIST) {
        return false;
    }
    // EINVAL is what a file system without the flag answers, and ENOSYS a kernel without the call.
    // Only these two lead to the fallback below.
    if (code != EINVAL && code != ENOSYS) {
        fail("renameat2", source, code);
    }
    // Like the flagged rename, link refuses an existing target, so the fallback can't overwrite
    // one either. Between the two calls the file has both names, and if the unlink fails the
    // exception leaves it so.
    if (::link(source.c_str(), target.c_str()) != 0) {
        if (errno == EEXIST) {
            return false;
        }
        fail("link", source, errno);
    }
    if (::unlink(source.c_str()) != 0) {
        fail("unlink", source, errno);
    }
    return true;
}

// Creates the file and returns its name with the descriptor already closed; removing it is up to
// the caller.
std::string makeTemporaryFile(const std::string& directory, std::string_view prefix) {
    std::string path = directory + "/" + std::string(prefix) + "XXXXXX";
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) {
        fail("mkstemp", path, errno);
    }
    // mkostemp makes the file with mode 0600; this widens it to 0644 whatever the umask.
    if (::fchmod(fd, 0644) != 0) {
        // close and unlink may overwrite errno, so the cause is saved before the cleanup.
        const int code = errno;
        ::close(fd);
        ::unlink(path.c_str());
        fail("fchmod", path, code);
    }
    ::close(fd);
    return path;
}

// Unlike standardizePath this asks the file system: links are resolved and the path must exist.
std::string realPath(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) {
        fail("realpath", path, errno);
    }
    return resolved.get();
}

namespace {

// The one reader of the home's small files lives beside the user defaults; its failures are
// told here as the POSIXFailure every caller of this layer expects.
template <class F> auto translatingFailures(const std::string& path, F read) -> decltype(read()) {
    try {
        return read();
    } catch (const FileFailure& failure) {
        // Only FileFailure is translated; other exceptions pass through unchanged. As fail doesn't
        // return, this branch needs no value.
        fail(failure.operation().c_str(), path, failure.code());
    }
}

std::optional<Descriptor> openRegularFile(const std::string& path, bool missingIsNothing) {
    const int fd = translatingFailures(path, [&] { return RegularFile::open(path, missingIsNothing); });
    if (fd < 0) {
        return std::nullopt;
    }
    return Descriptor(fd);
}

} // namespace

Bytes readFile(const std::string& path, std::size_t limit) {
    // The result is dereferenced unchecked: with false as the last argument a missing file has to
    // arrive as an exception, not as an empty optional.
    return *translatingFailures(path, [&] { return RegularFile::read<Bytes>(path, limit, false); });
}

std::optional<Bytes> readFileIfExists(const std::string& path, std::size_t limit) {
    return translatingFailures(path, [&] { return RegularFile::read<Bytes>(path, limit, true); });
}

// One write may take fewer bytes than offered. If 4 of 10 are taken, the next round starts at byte
// 4 with 6 left. An interrupted call wrote nothing and is repeated from the same place.
void writeAll(int fd, const std::string& path, std::span<const std::uint8_t> bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("write", path, errno);
        }
        written += static_cast<std::size_t>(n);
    }
}

// Truncates and rewrites the file in place, so a reader may meet it half written, and a failure
// midway leaves it cut short.
void writeFile(const std::string& path, std::span<const std::uint8_t> bytes, Mode mode) {
    Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
    if (fd.get() < 0) {
        fail("open", path, errno);
    }
    writeAll(fd.get(), path, bytes);
    // The mode given to open is reduced by the umask and ignored for a file that already exists,
    // so it is set again here.
    if (::fchmod(fd.get(), mode) != 0) {
        fail("fchmod", path, errno);
    }
}

void writeFile(const std::string& path, std::string_view bytes, Mode mode) {
    writeFile(path, asBytes(bytes), mode);
}

void appendFile(const std::string& path, std::span<const std::uint8_t> bytes, Mode mode) {
    // O_APPEND puts each write at the current end, even when others append too. The mode counts
    // only when the file is created; an existing one keeps its own.
    Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, mode));
    if (fd.get() < 0) {
        fail("open", path, errno);
    }
    writeAll(fd.get(), path, bytes);
}

void appendFile(const std::string& path, std::string_view bytes, Mode mode) {
    appendFile(path, asBytes(bytes), mode);
}

std::vector<DirectoryEntry> listDirectoryEntries(const std::string& path) {
    struct CloseDirectory {
        void operator()(DIR* dir) const { ::closedir(dir); }
    };
    std::unique_ptr<DIR, CloseDirectory> dir(::opendir(path.c_str()));
    if (!dir) {
        fail("opendir", path, errno);
    }
    std::vector<DirectoryEntry> entries;
    for (;;) {
        // readdir returns null both at the end and on an error, and only errno tells them apart.
        // It is cleared each round because the fstatat below may have set it.
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) {
            if (errno != 0) {
                fail("opendir", path, errno);
            }
            return entries;
        }
        // The name is copied at once, since the next readdir may reuse the entry's memory.
        std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        EntryKind kind = EntryKind::other;
        switch (entry->d_type) {
        case DT_REG:
            kind = EntryKind::regularFile;
            break;
        case DT_DIR:
            kind = EntryKind::directory;
            break;
        case DT_LNK:
            kind = EntryKind::symbolicLink;
            break;
        case DT_UNKNOWN: {
            // A file system that keeps no kinds in its folders: the entry's own status, links not
            // followed. One that cannot be read (removed meanwhile) is none of the kinds.
            struct stat st {};
            if (::fstatat(::dirfd(dir.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                kind = S_ISREG(st.st_mode)   ? EntryKind::regularFile
                       : S_ISDIR(st.st_mode) ? EntryKind::directory
                       : S_ISLNK(st.st_mode) ? EntryKind::symbolicLink
                                             : EntryKind::other;
            }
            break;
        }
        default:
            break;
        }
        entries.push_back({std::move(name), kind});
    }
}

std::vector<std::string> listDirectory(const std::string& path) {
    auto entries = listDirectoryEntries(path);
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (auto& entry : entries) {
        names.push_back(std::move(entry.name));
    }
    return names;
}

void setModificationTime(const std::string& path, Date date) {
    const auto since1970 = std::chrono::duration_cast<std::chrono::nanoseconds>(date.time_since_epoch());
    // Rounds down, not toward zero, because the nanoseconds must not be negative. For 1.5 seconds
    // before 1970 this gives -2 seconds and 500,000,000 nanoseconds.
    const auto whole = std::chrono::floor<std::chrono::seconds>(since1970);
    struct timespec times[2];
    times[0].tv_sec = static_cast<time_t>(whole.count());
    times[0].tv_nsec = static_cast<long>((since1970 - whole).count());
    // The access time is set to the same moment.
    times[1] = times[0];
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
        fail("utimes", path, errno);
    }
}

std::int32_t processID() {
    return static_cast<std::int32_t>(::getpid());
}

ReadHandle openForReading(const std::string& path) {
    // release passes the descriptor to the ReadHandle, so the temporary Descriptor doesn't close
    // it.
    return ReadHandle(path, openRegularFile(path, false)->release());
}

namespace {

// Fills the buffer from offset on, up to its size or the end of the file, and cuts it there.
template <class Buffer> void readInto(const ReadHandle& handle, std::int64_t offset, Buffer& buffer) {
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        // pread takes its own offset and leaves the descriptor's position alone, so reads through
        // one handle don't depend on each other's order.
        ssize_t n = ::pread(handle.descriptor(), buffer.data() + filled, buffer.size() - filled,
                            static_cast<off_t>(offset + static_cast<std::int64_t>(filled)));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("read", handle.path(), errno);
        }
        if (n == 0) {
            break;
        }
        filled += static_cast<std::size_t>(n);
    }
    // Asking for 100 bytes at offset 950 of a 1000-byte file leaves 50. A short result means the
    // end was reached, not a failure.
    buffer.resize(filled);
}

} // namespace

Bytes readBytes(const ReadHandle& handle, std::int64_t offset, std::int64_t length) {
    // Also keeps a negative length from turning into a huge size in the cast below. The buffer is
    // allocated at the full length before reading, so the length should be a sensible bound.
    if (length < 1) {
        return {};
    }
    Bytes buffer(static_cast<std::size_t>(length));
    readInto(handle, offset, buffer);
    return buffer;
}

std::string readString(const ReadHandle& handle, std::int64_t offset, std::int64_t length) {
    if (length < 1) {
        return {};
    }
    std::string buffer(static_cast<std::size_t>(length), '\0');
    readInto(handle, offset, buffer);
    return buffer;
}

std::size_t readAt(const ReadHandle& handle, std::int64_t offset, char* data, std::size_t length) {
    // Gives the caller's memory the shape readInto expects. Its resize only records the count, so
    // nothing is reallocated and bytes past the count are left as they were.
    struct Span {
        char* start;
        std::size_t count;
        char* data() const { return start; }
        std::size_t size() const { return count; }
        void resize(std::size_t filled) { count = filled; }
    } span{data, length};
    readInto(handle, offset, span);
    return span.count;
}

namespace {

// The file itself and nothing else: a link in its place is refused, and so is anything but a
// regular file, before a byte is read or written.
Descriptor openPlain(const std::string& path, int flags, Mode mode) {
    return Descriptor(
        translatingFailures(path, [&] { return RegularFile::open(path, false, flags | O_NOFOLLOW, mode); }));
}

} // namespace

std::optional<ReadHandle> openPlainFileIfExists(const std::string& path) {
    try {
        // The mode is 0 because nothing is created here and it goes unused.
        Descriptor fd = openPlain(path, O_RDONLY, 0);
        return ReadHandle(path, fd.release());
    } catch (const POSIXFailure& failure) {
        if (failure.isNotFound()) {
            return std::nullopt;
        }
        throw;
    }
}

namespace {

void reserveAfterEnd(int fd, std::int64_t reserve) {
    struct stat st {};
    // With a size of 1000 and a reserve of 4096, space is set aside up to byte 5096 while the size
    // stays 1000, so readers and later appends notice nothing.
    if (reserve > 0 && ::fstat(fd, &st) == 0) {
        // Blocks already allocated there are kept as they are, so this costs nothing while the
        // reserve is whole. Without room, or on a file system that cannot, the file stays as it is.
        (void)::fallocate(fd, FALLOC_FL_KEEP_SIZE, st.st_size, static_cast<off_t>(reserve));
    }
}

} // namespace

void appendToPlainFile(const std::string& path, std::string_view bytes, Mode mode, std::int64_t reserve) {
    Descriptor fd = openPlain(path, O_WRONLY | O_CREAT | O_APPEND, mode);
    writeAll(fd.get(), path, asBytes(bytes));
    // Sets the mode on every append, unlike appendFile. The bytes are already in the file by now,
    // so a caller that repeats the call after this failure would append them twice.
    if (::fchmod(fd.get(), mode) != 0) {
        fail("chmod", path, errno);
    }
    reserveAfterEnd(fd.get(), reserve);
}

void reserveAfterEnd(const std::string& path, std::int64_t reserve) noexcept {
    try {
        // Without O_CREAT a missing file is not made just to hold a reserve.
        Descriptor fd = openPlain(path, O_WRONLY | O_APPEND, 0);
        // The int argument selects the descriptor overload above, so this is not a recursion.
        reserveAfterEnd(fd.get(), reserve);
    } catch (...) {
        // Missing, not a regular file or not ours to write: the appends will say so themselves.
    }
}

} // namespace korvane::POSIX
