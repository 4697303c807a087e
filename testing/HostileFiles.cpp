#include "testing/HostileFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::testing {

const char* describe(HostileFile kind) {
    switch (kind) {
    case HostileFile::oversized:
        return "a 1 GB sparse file";
    case HostileFile::fifo:
        return "a FIFO";
    case HostileFile::endlessDevice:
        return "a link to /dev/zero";
    case HostileFile::directory:
        return "a directory";
    }
    return "?";
}

bool placeHostileFile(const std::string& path, HostileFile kind) {
    switch (kind) {
    case HostileFile::oversized: {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            return false;
        }
        const bool sized = ::ftruncate(fd, off_t(1) << 30) == 0;
        ::close(fd);
        return sized;
    }
    case HostileFile::fifo:
        return ::mkfifo(path.c_str(), 0600) == 0;
    case HostileFile::endlessDevice:
        return ::symlink("/dev/zero", path.c_str()) == 0;
    case HostileFile::directory:
        return ::mkdir(path.c_str(), 0700) == 0;
    }
    return false;
}

} // namespace korvane::testing
