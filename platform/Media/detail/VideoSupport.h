#pragma once

#include "Media/detail/VideoSupportEntryPoints.h"

#include <string>

namespace korvane::detail {

// The video support module, opened from one path the build fixed (never searched for), at the
// first operation that needs it: the program starts and sends photos without FFmpeg and the
// libraries it brings in. Once opened it stays for the life of the process.
class VideoSupport {
public:
    // Opens the module at `modulePath`; a module that cannot be opened or is not ours is said
    // once on standard error and kept as the reason every operation fails.
    explicit VideoSupport(std::string modulePath);
    VideoSupport(const VideoSupport&) = delete;
    VideoSupport& operator=(const VideoSupport&) = delete;

    // The process's one, opened on first use. Safe from any thread.
    static const VideoSupport& shared();
    // Whether FFmpeg writes its own messages, for the shared module now if it is open and
    // whenever it opens later. Safe from any thread.
    static void showLibraryMessages(bool shown);

    // The module's operations, for work on the file (or address) `subject`. Throws MediaError
    // unreadable, naming the subject and why the module could not be loaded, when it was not.
    const VideoSupportEntryPoints& entryPoints(const std::string& subject) const;

private:
    std::string modulePath_;
    const VideoSupportEntryPoints* entryPoints_ = nullptr;
    std::string failure_;
};

} // namespace korvane::detail
