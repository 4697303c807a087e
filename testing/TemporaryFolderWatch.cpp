/*
 * Collects inotify creation events for a private TMPDIR; they queue in the kernel until created()
 * drains them. Only entries made directly in the folder are seen, not those inside its subfolders.
 */
#include "testing/TemporaryFolderWatch.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <sys/inotify.h>
#include <unistd.h>

namespace korvane::testing {

TemporaryFolderWatch::TemporaryFolderWatch()
    : notifications_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (notifications_ < 0 || ::inotify_add_watch(notifications_, folder_.path().c_str(), IN_CREATE) < 0) {
        throw std::runtime_error(std::string("inotify: ") + std::strerror(errno));
    }
    environment_.set("TMPDIR", folder_.path());
}

TemporaryFolderWatch::~TemporaryFolderWatch() {
    if (notifications_ >= 0) {
        ::close(notifications_);
    }
}

std::vector<std::string> TemporaryFolderWatch::created() {
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        // The descriptor does not block: an empty queue makes the read fail, which ends the loop.
        const ssize_t read = ::read(notifications_, buffer, sizeof buffer);
        if (read <= 0) {
            break;
        }
        for (ssize_t at = 0; at < read;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0) {
                created_.emplace_back(event->name);
            }
            // Records vary in length; len counts the name with its padding.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    // Names accumulate, so a later call returns the earlier ones too.
    return created_;
}

} // namespace korvane::testing
