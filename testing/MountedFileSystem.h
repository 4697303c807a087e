#pragma once

#include <optional>
#include <string>

namespace korvane::testing {

// A file system mounted by a test on a folder of its own and taken away again when the test ends;
// `refusal` says why it could not be mounted (not root, or the system refuses mounts), for the
// test to skip with.
class MountedFileSystem {
public:
    MountedFileSystem(const std::string& target, const char* type, const char* source, unsigned long flags,
                      const char* data);
    MountedFileSystem(const MountedFileSystem&) = delete;
    MountedFileSystem& operator=(const MountedFileSystem&) = delete;
    ~MountedFileSystem() { unmount(); }

    const std::optional<std::string>& refusal() const { return refusal_; }
    void unmount();

private:
    std::string target_;
    std::optional<std::string> refusal_;
    bool unmounted_ = false;
};

} // namespace korvane::testing
