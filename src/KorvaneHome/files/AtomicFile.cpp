#include "KorvaneHome/files/AtomicFile.h"

#include "Crypto/Crypto.h"
#include "KorvaneHome/files/POSIX.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace korvane::AtomicFile {

namespace {

std::span<const std::uint8_t> asBytes(std::string_view text) {
    return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// The process id written into a temporary sibling's name "<file>.<pid>.<uuid>.tmp", when `name`
// is one of `file`'s.
std::optional<pid_t> temporaryWriter(std::string_view name, std::string_view file) {
    constexpr std::string_view suffix = ".tmp";
    constexpr std::size_t uuidLength = 36;
    if (!name.starts_with(file) || !name.ends_with(suffix) || name.size() <= file.size() + 1 ||
        name[file.size()] != '.') {
        return std::nullopt;
    }
    std::string_view rest = name.substr(file.size() + 1, name.size() - file.size() - 1 - suffix.size());
    if (rest.size() < uuidLength + 2 || rest[rest.size() - uuidLength - 1] != '.') {
        return std::nullopt;
    }
    const std::string_view uuid = rest.substr(rest.size() - uuidLength);
    for (std::size_t i = 0; i < uuid.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const char c = uuid[i];
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return std::nullopt;
        }
    }
    const std::string_view digits = rest.substr(0, rest.size() - uuidLength - 1);
    pid_t pid = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (error != std::errc() || end != digits.data() + digits.size() || pid <= 0) {
        return std::nullopt;
    }
    return pid;
}

// Whether a process by that number is running: one of another user still counts (EPERM).
bool processRuns(pid_t pid) {
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

// A temporary left this long unchanged belongs to nobody, whatever its number: the writer's
// number may since have gone to another process.
constexpr std::chrono::hours abandonedAfter{24};

// Removes the temporary siblings of `path` that writers killed mid-write left behind. A writer
// of this program holds an flock on its temporary file until the rename, which the kernel lets
// go of when the process dies; the command-line tool takes no such lock, so a temporary is
// only removed when, besides, no process of its number runs (or it has lain unchanged for a
// day). Nothing else is touched: only names of this file's own pattern, regular files, never
// through a link. Every failure only leaves a temporary where it is.
void removeDeadTemporaries(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    std::vector<std::string> names;
    try {
        names = POSIX::listDirectory(folder);
    } catch (const POSIXFailure&) {
        return;
    }
    for (const std::string& name : names) {
        const auto writer = temporaryWriter(name, file);
        if (!writer) {
            continue;
        }
        const std::string candidate = (folder == "/" ? "" : folder) + "/" + name;
        POSIX::Descriptor fd(
            ::open(candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened {};
        if (fd.get() < 0 || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) {
            continue;
        }
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            continue; // its writer is still at work
        }
        const auto age =
            std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(opened.st_mtim.tv_sec);
        // This process's own writers among them are alive by definition; one may just not
        // have taken its flock yet.
        if (processRuns(*writer) && age < abandonedAfter) {
            continue;
        }
        struct stat named {};
        if (::lstat(candidate.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
            named.st_ino == opened.st_ino) {
            ::unlink(candidate.c_str());
        }
    }
}

} // namespace

void write(std::span<const std::uint8_t> bytes, const std::string& path) {
    const std::string parent = POSIX::deletingLastPathComponent(path);
    POSIX::createDirectories(parent, 0700);
    // An existing folder may have been made with wider permissions; state files stay private.
    POSIX::changeMode(parent, 0700);
    replaceContents(bytes, path);
}

void write(std::string_view bytes, const std::string& path) {
    write(asBytes(bytes), path);
}

Replacement::Replacement(std::string path)
    : path_(std::move(path))
    // Process identifier and a random UUID keep concurrent writers, here or in the
    // command-line tool, from ever sharing a temporary file.
    , temporary_(path_ + "." + std::to_string(POSIX::processID()) + "." + Crypto::randomUUID() + ".tmp") {
    removeDeadTemporaries(path_);
    // Held until the rename, and by the kernel only while this process lives: what tells the
    // next writer whether this temporary is still being written.
    descriptor_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor_ < 0) {
        throw POSIXFailure("open", temporary_, errno);
    }
    (void)::flock(descriptor_, LOCK_EX);
}

Replacement::~Replacement() {
    if (!committed_) {
        try {
            POSIX::removeFile(temporary_);
        } catch (...) {
            // The write's own failure is what the caller must hear; a stray temporary is swept later.
        }
    }
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

void Replacement::append(std::string_view bytes) {
    POSIX::writeAll(descriptor_, temporary_, asBytes(bytes));
}

void Replacement::commit() {
    if (::fchmod(descriptor_, 0600) != 0) {
        throw POSIXFailure("fchmod", temporary_, errno);
    }
    POSIX::rename(temporary_, path_);
    committed_ = true;
}

void replaceContents(std::span<const std::uint8_t> bytes, const std::string& path) {
    Replacement replacement(path);
    replacement.append(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    replacement.commit();
}

void replaceContents(std::string_view bytes, const std::string& path) {
    replaceContents(asBytes(bytes), path);
}

} // namespace korvane::AtomicFile
