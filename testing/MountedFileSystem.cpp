#include "testing/MountedFileSystem.h"

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

namespace korvane::testing {

MountedFileSystem::MountedFileSystem(const std::string& target, const char* type, const char* source,
                                     unsigned long flags, const char* data)
    : target_(target) {
    // A test process runs threads (display, service) and so cannot enter a user namespace of its
    // own: only root may mount here.
    if (::geteuid() != 0) {
        refusal_ = "mounting needs root here: a test process with threads cannot enter a user namespace";
    } else if (::mount(source, target.c_str(), type, flags, data) != 0) {
        refusal_ = std::string("this system refuses mounts (") + std::strerror(errno) + ")";
    }
}

void MountedFileSystem::unmount() {
    if (!refusal_ && !unmounted_) {
        unmounted_ = ::umount2(target_.c_str(), MNT_DETACH) == 0;
    }
}

} // namespace korvane::testing
