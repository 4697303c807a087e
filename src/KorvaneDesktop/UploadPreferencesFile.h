#pragma once

#include "Concurrency/Actor.h"
#include "Concurrency/Async.h"
#include "KorvaneDesktop/DesktopUploadPreferences.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace korvane {

// The upload preferences and their file, uploads.json. Reads the file once, when made; from
// then on `current` is the truth and every update rewrites the whole file. Changes another
// program makes to the file meanwhile are not read back.
class UploadPreferencesFile : public Actor, public std::enable_shared_from_this<UploadPreferencesFile> {
public:
    explicit UploadPreferencesFile(std::string url, Executor& base = ThreadPool::shared());

    // The preferences stored in the file over the defaults, without making a service.
    static DesktopUploadPreferences load(const std::string& url);

    const std::string& url() const noexcept { return url_; }

    Async<DesktopUploadPreferences> current();
    // Takes each given value that is acceptable (a concurrency outside 1–16 keeps the current
    // one), stores the result and writes the file. A failed write is thrown, and `current`
    // holds the new preferences all the same.
    Async<DesktopUploadPreferences> update(std::optional<std::int64_t> concurrency,
                                           std::optional<bool> autoStart = std::nullopt,
                                           std::optional<bool> autoStartOffered = std::nullopt);

private:
    void writeNewest();

    const std::string url_;
    DesktopUploadPreferences current_; // on the strand only

    // The file is written on a worker, not on the strand. Each write takes the newest
    // preferences under this lock, so a slower earlier write can never land after a later one
    // with older content.
    std::mutex fileLock_;
    DesktopUploadPreferences newest_;
};

} // namespace korvane
