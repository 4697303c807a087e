#include "Defaults/RegularFileReading.h"

#include "Defaults/FileReplacement.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace korvane::RegularFile {

namespace {

class OpenFile {
public:
    explicit OpenFile(int fd)
        : fd_(fd) {}
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

} // namespace

int open(const std::filesystem::path& path, bool missingIsNothing, int flags, unsigned mode) {
    OpenFile fd(::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode));
    if (fd.get() < 0) {
        if (missingIsNothing && errno == ENOENT) {
            return -1;
        }
        throw FileFailure("open", path, errno);
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        throw FileFailure("fstat", path, errno);
    }
    if (!S_ISREG(st.st_mode)) {
        throw FileFailure("open", path, S_ISDIR(st.st_mode) ? EISDIR : ENXIO);
    }
    const int status = ::fcntl(fd.get(), F_GETFL);
    if (status < 0 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0) {
        throw FileFailure("fcntl", path, errno);
    }
    return fd.release();
}

template <class Buffer>
std::optional<Buffer> read(const std::filesystem::path& path, std::size_t limit, bool missingIsNothing) {
    OpenFile fd(open(path, missingIsNothing));
    if (fd.get() < 0) {
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        throw FileFailure("fstat", path, errno);
    }
    const auto stated = static_cast<std::uint64_t>(std::max<off_t>(st.st_size, 0));
    if (stated > limit) {
        throw FileFailure("read", path, EFBIG);
    }

    constexpr std::size_t chunk = 65536;
    Buffer contents;
    contents.reserve(static_cast<std::size_t>(stated));
    std::size_t have = 0;
    for (;;) {
        // One byte past the limit is enough to know the file is too large.
        const std::size_t want = std::min(chunk, limit - have + (limit == unlimited ? 0 : 1));
        contents.resize(have + want);
        const ssize_t n = ::read(fd.get(), contents.data() + have, want);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileFailure("read", path, errno);
        }
        have += static_cast<std::size_t>(n);
        contents.resize(have);
        if (n == 0) {
            return contents;
        }
        if (have > limit) {
            throw FileFailure("read", path, EFBIG);
        }
    }
}

template std::optional<std::string> read(const std::filesystem::path&, std::size_t, bool);
template std::optional<std::vector<std::uint8_t>> read(const std::filesystem::path&, std::size_t, bool);

} // namespace korvane::RegularFile
