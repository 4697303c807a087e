/*
 * Holds the upload preferences in memory and mirrors each update to disk. An update computes the
 * next state on the strand, copies it to newest_ under the lock, then waits for a worker to write
 * the file. Reads of the current state stay on the strand and need no lock.
 */
#include "KorvaneDesktop/UploadPreferencesFile.h"

#include "Concurrency/WorkerPool.h"
#include "KorvaneDesktop/DesktopJSONFile.h"

namespace korvane {

// Members are initialised in declaration order, so load reads url_ after the parameter has been
// moved into it, and newest_ copies a finished current_.
UploadPreferencesFile::UploadPreferencesFile(std::string url, Executor& base)
    : Actor(base)
    , url_(std::move(url))
    , current_(load(url_))
    , newest_(current_) {}

DesktopUploadPreferences UploadPreferencesFile::load(const std::string& url) {
    auto stored = readJSONFile(url);
    return DesktopUploadPreferences::decode(stored ? *stored : OrderedJSON(),
                                            DesktopUploadPreferences::defaults());
}

Async<DesktopUploadPreferences> UploadPreferencesFile::current() {
    return isolated(
        [self = shared_from_this()]() -> Async<DesktopUploadPreferences> { co_return self->current_; });
}

Async<DesktopUploadPreferences> UploadPreferencesFile::update(std::optional<std::int64_t> concurrency,
                                                              std::optional<bool> autoStart,
                                                              std::optional<bool> autoStartOffered) {
    return isolated([self = shared_from_this(), concurrency, autoStart,
                     autoStartOffered]() -> Async<DesktopUploadPreferences> {
        // The given values are packed as JSON so that decode applies the same checks as for the
        // file. With 8 current, a concurrency of 20 leaves 8.
        OrderedJSON::Object given;
        if (concurrency) {
            given.setValue("concurrency", OrderedJSON(*concurrency));
        }
        if (autoStart) {
            given.setValue("autoStart", OrderedJSON(*autoStart));
        }
        if (autoStartOffered) {
            given.setValue("autoStartOffered", OrderedJSON(*autoStartOffered));
        }
        DesktopUploadPreferences next =
            DesktopUploadPreferences::decode(OrderedJSON(std::move(given)), self->current_);
        self->current_ = next;
        {
            std::lock_guard guard(self->fileLock_);
            self->newest_ = next;
        }
        // `self` keeps the service alive until the write is done. The worker's callable holds a
        // plain pointer on purpose: awaiting the worker pool with a callable that owns a
        // shared_ptr releases it once too often (seen under GCC 12 with AddressSanitizer).
        UploadPreferencesFile* service = self.get();
        co_await WorkerPool::shared().run([service] { service->writeNewest(); });
        co_return next;
    });
}

// The preferences are picked when the write runs, not when it was requested: if newest_ goes from
// 4 to 6 before the first worker takes the lock, both writes store 6. The lock is held during the
// file write, so an update reaching its own lock then has to wait.
void UploadPreferencesFile::writeNewest() {
    std::lock_guard guard(fileLock_);
    writeJSONFile(OrderedJSON(DesktopUploadPreferences::encode(newest_)), url_);
}

} // namespace korvane
