#include "Media/detail/VideoSupport.h"

#include "Media/MediaError.h"

#include <cstdio>
#include <dlfcn.h>
#include <mutex>
#include <optional>
#include <utility>

namespace korvane::detail {

namespace {

std::string lastLoadError() {
    const char* text = dlerror();
    return text ? text : "unknown error";
}

// What the application asked of FFmpeg's messages, and the shared module's table once it is open.
std::mutex messagesLock;
std::optional<bool> messagesShown;
const VideoSupportEntryPoints* sharedTable = nullptr;

} // namespace

VideoSupport::VideoSupport(std::string modulePath)
    : modulePath_(std::move(modulePath)) {
    // An absolute path: dlopen takes it as it is, without the library path or the current folder.
    if (modulePath_.empty() || modulePath_.front() != '/') {
        failure_ = "not an absolute path";
    } else if (void* handle = dlopen(modulePath_.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        auto entry = reinterpret_cast<VideoSupportEntry>(dlsym(handle, videoSupportSymbol));
        const VideoSupportEntryPoints* table = entry ? entry() : nullptr;
        if (!entry) {
            failure_ = lastLoadError();
        } else if (!table || table->version != VideoSupportEntryPoints::currentVersion) {
            failure_ = "the module was built for another version of the program";
        } else {
            entryPoints_ = table;
        }
        // Never closed: the module stays for the life of the process, whether it was ours or not
        // (unloading FFmpeg with threads or static state of its own alive is not safe).
    } else {
        failure_ = lastLoadError();
    }
    if (!entryPoints_) {
        std::fprintf(stderr, "korvane: the video support (%s) could not be loaded: %s\n", modulePath_.c_str(),
                     failure_.c_str());
    }
}

const VideoSupport& VideoSupport::shared() {
    static const VideoSupport support(KORVANE_VIDEO_SUPPORT_MODULE);
    static const bool told = [] {
        std::lock_guard guard(messagesLock);
        sharedTable = support.entryPoints_;
        if (sharedTable && messagesShown) {
            sharedTable->showLibraryMessages(*messagesShown);
        }
        return true;
    }();
    (void)told;
    return support;
}

void VideoSupport::showLibraryMessages(bool shown) {
    std::lock_guard guard(messagesLock);
    messagesShown = shown;
    if (sharedTable) {
        sharedTable->showLibraryMessages(shown);
    }
}

const VideoSupportEntryPoints& VideoSupport::entryPoints(const std::string& subject) const {
    if (!entryPoints_) {
        throw MediaError(MediaError::Kind::unreadable, subject + " cannot be read: the video support (" +
                                                           modulePath_ +
                                                           ") could not be loaded: " + failure_);
    }
    return *entryPoints_;
}

} // namespace korvane::detail
