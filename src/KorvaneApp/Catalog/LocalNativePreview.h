#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Lifetime.h"
#include "Concurrency/Task.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace korvane {

// Opens a catalog photo in the own preview window through a temporary upright PNG: one request
// per photo at a time, only the newest request presenting, and the files of earlier runs removed
// before the first preview of this one. GUI thread only.
class LocalNativePreviewService : public std::enable_shared_from_this<LocalNativePreviewService> {
public:
    struct Photo {
        std::string filename;
        bool fileAvailable = false;
    };
    using TimePoint = std::chrono::system_clock::time_point;

    struct Options {
        std::string directory;
        std::function<Async<Photo>(std::string id)> describe;
        std::function<Async<std::string>(std::string id)> upright;
        // True once shown; false when a later preview overtook it while it was decoded.
        std::function<Async<bool>(std::string path, std::string title)> present;
        std::function<void()> close;
        // Temporary files last changed before it are an earlier run's.
        TimePoint leftoversBefore;
    };

    static std::shared_ptr<LocalNativePreviewService> make(Options options);

    Async<void> preview(std::string id);
    void dispose();

    // Deletes the temporary previews in the folder last changed before the date. Blocks.
    static void removeLeftovers(const std::string& directory, TimePoint before);
    // When this process started, read once from /proc; the time of the first call when that fails.
    static TimePoint processStartDate();
    // True for the failure of a preview superseded by a newer one, which the detail view keeps quiet.
    static bool isPhotoChanged(const std::exception_ptr& error);

private:
    explicit LocalNativePreviewService(Options options)
        : options_(std::move(options)) {}
    Async<void> run(std::string id, std::uint64_t number);

    Options options_;
    bool disposed_ = false;
    std::uint64_t sequence_ = 0;
    std::map<std::string, Task<void>> pending_;
    // The previews being opened; each holds the service until it has ended.
    Lifetime lifetime_;
};

} // namespace korvane
