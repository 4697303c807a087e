/*
 * Serves the upload settings from a locked copy in memory and sends a change to the file before
 * touching that copy. `open` seeds the copy from the file, `get` hands out a copy of it, and
 * `update` waits for the write before it takes the lock, so the lock is not held while the write
 * is pending. The settings then become what the write returned or, when it failed, the old ones
 * with the input's fields laid over them.
 */
#include "KorvaneApp/Uploads/UploadPreferencesFileSource.h"

#include "Concurrency/CancellationError.h"
#include "KorvaneTransfer/history/UploadStoreFailureLog.h"

namespace korvane {

// A null logger becomes the silent one, because `update` dereferences `logger_` without a test.
UploadPreferencesFileSource::UploadPreferencesFileSource(std::shared_ptr<UploadPreferencesFile> file,
                                                         std::shared_ptr<const KorvaneLogger> logger,
                                                         UploadPreferences initial)
    : file_(std::move(file))
    , logger_(logger ? std::move(logger) : KorvaneLogger::silent())
    , current_(initial) {}

std::shared_ptr<UploadPreferencesFileSource>
UploadPreferencesFileSource::open(const std::string& url, std::shared_ptr<const KorvaneLogger> logger) {
    const UploadPreferences initial(UploadPreferencesFile::load(url));
    return std::make_shared<UploadPreferencesFileSource>(std::make_shared<UploadPreferencesFile>(url),
                                                         std::move(logger), initial);
}

UploadPreferences UploadPreferencesFileSource::get() const {
    return current_.withLock([](const UploadPreferences& current) { return current; });
}

Async<UploadPreferences> UploadPreferencesFileSource::update(UploadPreferencesInput input) {
    std::optional<UploadPreferences> stored;
    try {
        stored = UploadPreferences(
            co_await file_->update(input.concurrency, input.autoStart, input.autoStartOffered));
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception&) {
        // Logged inside the handler, where `current_exception` still is the caught failure.
        // `stored` stays empty, which selects the fallback below.
        uploadStoreFailureLog(*logger_, "uploads.json")(std::current_exception());
    }
    co_return current_.withLock([&](UploadPreferences& current) {
        if (stored) {
            current = *stored;
            return current;
        }
        // The write failed: the run keeps the change all the same, but only a concurrency the
        // uploads can run with.
        if (input.concurrency && *input.concurrency >= DesktopUploadPreferences::minimumConcurrency &&
            *input.concurrency <= DesktopUploadPreferences::maximumConcurrency) {
            current.concurrency = *input.concurrency;
        }
        // The fields are applied independently: with a concurrency above the maximum and
        // `autoStart` true, the number is dropped and the switch still changes.
        if (input.autoStart) {
            current.autoStart = *input.autoStart;
        }
        if (input.autoStartOffered) {
            current.autoStartOffered = *input.autoStartOffered;
        }
        return current;
    });
}

} // namespace korvane
