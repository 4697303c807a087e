#pragma once

#include "KorvaneHome/files/POSIXFailure.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A thin, synchronous layer over the POSIX file calls. Every failure is thrown as a
// POSIXFailure naming the call, the path it was given and the error number.
namespace korvane::POSIX {

using Bytes = std::vector<std::uint8_t>;
using Mode = std::uint16_t;
using Date = std::chrono::system_clock::time_point;

struct FileStatus {
    Mode mode = 0; // permission bits only
    std::int64_t size = 0;
    double modified = 0;             // seconds since 1970 with the nanoseconds as fraction
    double modifiedMilliseconds = 0; // the same instant in milliseconds
    // The same instant exactly: nanoseconds since 1970. Two writes within one microsecond
    // differ here where the doubles above may not.
    std::int64_t modifiedNanoseconds = 0;
    std::uint64_t inode = 0;
    std::uint64_t device = 0;
    // When the file's data or status last changed, in nanoseconds since 1970: unlike the
    // modification time, nothing can set it back.
    std::int64_t changedNanoseconds = 0;
    std::uint32_t owner = 0; // the owning user's id
    bool isDirectory = false;
    bool isRegularFile = false;
    bool isSymbolicLink = false;

    bool operator==(const FileStatus&) const = default;
};

// An open descriptor with exactly one owner, closed on every way out of its scope.
class Descriptor {
public:
    explicit Descriptor(int fd) noexcept
        : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept
        : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor();

    // -1 when the open failed.
    int get() const noexcept { return fd_; }
    // Hands the descriptor over; this one closes nothing any more.
    int release() noexcept { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// An open read-only descriptor and the path it came from. It has exactly one owner and
// closes the descriptor when destroyed.
class ReadHandle {
public:
    ReadHandle(std::string path, std::int32_t descriptor)
        : path_(std::move(path))
        , descriptor_(descriptor) {}
    ReadHandle(ReadHandle&& other) noexcept;
    ReadHandle& operator=(ReadHandle&& other) noexcept;
    ReadHandle(const ReadHandle&) = delete;
    ReadHandle& operator=(const ReadHandle&) = delete;
    ~ReadHandle();

    const std::string& path() const noexcept { return path_; }
    std::int32_t descriptor() const noexcept { return descriptor_; }

    // Failure: "fstat" with the handle's path.
    FileStatus status() const;

private:
    std::string path_;
    std::int32_t descriptor_ = -1;
};

FileStatus fileStatus(const std::string& path, bool followLinks);
std::optional<FileStatus> fileStatusIfExists(const std::string& path);

// Creates the directory and every missing parent, outermost first; existing ones are fine.
void createDirectories(const std::string& path, Mode mode);
// Creates exactly one directory; an existing one is an error (code 17).
void makeDirectory(const std::string& path, Mode mode);
void changeMode(const std::string& path, Mode mode);
void removeDirectory(const std::string& path);
// Creates a new directory named the prefix followed by six characters that no entry had, open to
// its owner alone (mkdtemp): nobody else can have made or linked it first. Answers its path.
std::string makeUniqueDirectory(const std::string& prefix);
// Removes the directory and everything in it without following symbolic links (a link inside is
// removed, not what it points to); one that does not exist is no error.
void removeTree(const std::string& path);
// The folder for temporary files: $TMPDIR when it names an absolute path, else "/tmp"; never
// with a trailing "/".
std::string temporaryDirectory();
// A file that does not exist is no error.
void removeFile(const std::string& path);
void rename(const std::string& source, const std::string& target);
// Moves a file to a name that must not exist yet; false (nothing moved) when something has that
// name, where rename would have replaced it. Where the kernel or file system has no such move,
// a hard link and the removal of the old name do the same.
bool renameNoReplace(const std::string& source, const std::string& target);
// Creates a new empty file of mode 0644 with a name no one could have guessed inside the folder
// (mkstemp), closed, and answers its path.
std::string makeTemporaryFile(const std::string& directory, std::string_view prefix);
std::string realPath(const std::string& path);

// Reading opens only regular files (links followed): anything else is refused with "open"
// and EISDIR (a directory) or ENXIO (a FIFO, socket or device), without waiting on it. A
// file larger than `limit` bytes is refused with "read" and EFBIG without being read whole.
Bytes readFile(const std::string& path, std::size_t limit = std::numeric_limits<std::size_t>::max());
std::optional<Bytes> readFileIfExists(const std::string& path,
                                      std::size_t limit = std::numeric_limits<std::size_t>::max());
// Writes every byte to the open descriptor, going on after interrupted or partial writes;
// `path` only names the file in the failure ("write").
void writeAll(int fd, const std::string& path, std::span<const std::uint8_t> bytes);
// Creates or truncates, writes everything and sets the mode on the open file (whatever the umask).
void writeFile(const std::string& path, std::span<const std::uint8_t> bytes, Mode mode);
void writeFile(const std::string& path, std::string_view bytes, Mode mode);
// The mode applies only when the file is created.
void appendFile(const std::string& path, std::span<const std::uint8_t> bytes, Mode mode);
void appendFile(const std::string& path, std::string_view bytes, Mode mode);

// Entry names except "." and "..", in the order the directory yields them.
std::vector<std::string> listDirectory(const std::string& path);
// What a directory entry is: a link is a link, never what it names. The directory tells it; where
// the file system keeps no kinds, the entry's own status does.
enum class EntryKind { regularFile, directory, symbolicLink, other };
struct DirectoryEntry {
    std::string name;
    EntryKind kind = EntryKind::other;

    bool operator==(const DirectoryEntry&) const = default;
};
// The same entries, each with its kind: a walk of a large folder need not read every file's
// status to know which are folders and links.
std::vector<DirectoryEntry> listDirectoryEntries(const std::string& path);
// Sets the access and the modification time, following a final symbolic link.
void setModificationTime(const std::string& path, Date date);
std::int32_t processID();
// The process's working directory, however long; none when it cannot be told (it was removed, or
// a component may not be searched). Callers resolve relative paths against it.
std::optional<std::string> currentDirectory();
// The bytes a file in the folder (an open descriptor of it, or its path) may still take, as an
// unprivileged writer sees it; none when the file system does not tell. What a download is held
// to before it writes.
std::optional<std::uint64_t> freeSpace(int folder);
std::optional<std::uint64_t> freeSpace(const std::string& folder);

// A regular file only, as for readFile; the descriptor blocks as usual.
ReadHandle openForReading(const std::string& path);
// Up to length bytes from offset; fewer at the end of the file.
Bytes readBytes(const ReadHandle& handle, std::int64_t offset, std::int64_t length);
// The same as text, read straight into it: for bytes that go on as text, with no second copy.
std::string readString(const ReadHandle& handle, std::int64_t offset, std::int64_t length);
// Into memory the caller holds: for a reader that keeps one buffer across many reads. Returns
// the count read, fewer than length only at the end of the file.
std::size_t readAt(const ReadHandle& handle, std::int64_t offset, char* data, std::size_t length);

// The path with "~" expanded, repeated separators and "." removed, and ".." folded in
// absolute paths.
std::string standardizePath(std::string_view path);
// The path without its last component ("/a/b" gives "/a", "/a" gives "/", "a" gives "").
std::string deletingLastPathComponent(const std::string& path);

// The file itself, never what a symbolic link there names, and only a regular file: a link
// fails with ELOOP, a directory with EISDIR, a FIFO, socket or device with ENXIO, without
// waiting on it. Nothing when the path does not exist.
std::optional<ReadHandle> openPlainFileIfExists(const std::string& path);
// Appends to the regular file itself, created with the mode when missing (a link, FIFO or
// device there is refused as by openPlainFileIfExists), then sets its mode on the descriptor.
// With a `reserve`, that many bytes past the new end stay allocated to the file without changing
// its size or contents, where the file system can (ext4, XFS, Btrfs, tmpfs): later appends of
// that much still fit after the disk filled up meanwhile. Failing to reserve is no failure.
void appendToPlainFile(const std::string& path, std::string_view bytes, Mode mode, std::int64_t reserve = 0);
// The same reserve for the regular file that is there, if it may be written; nothing otherwise.
void reserveAfterEnd(const std::string& path, std::int64_t reserve) noexcept;

} // namespace korvane::POSIX
