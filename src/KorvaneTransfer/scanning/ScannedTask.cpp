#include "KorvaneTransfer/scanning/ScannedTask.h"

#include "Concurrency/WorkerPool.h"
#include "Crypto/Crypto.h"
#include "KorvaneHome/files/POSIX.h"
#include "KorvaneHome/text/ISO8601Timestamp.h"
#include "KorvaneTransfer/progress/ReviewProgressReporter.h"
#include "KorvaneTransfer/scanning/SupportedPhotoExtensions.h"
#include "KorvaneTransfer/support/UploadPath.h"
#include "Text/ASCIICase.h"

#include <chrono>

namespace korvane {

int ScanCounter::increment() {
    std::lock_guard lock(mutex_);
    return ++value_;
}

int ScanCounter::value() const {
    std::lock_guard lock(mutex_);
    return value_;
}

std::function<void()> scanTick(std::shared_ptr<ScanCounter> counter,
                               std::shared_ptr<ReviewProgressReporter> reporter) {
    return [counter = std::move(counter), reporter = std::move(reporter)] {
        const int completed = counter->increment();
        if (reporter)
            reporter->report(
                UploadReviewProgress{UploadReviewStage::scanning, completed, std::nullopt, std::nullopt});
    };
}

namespace {

// The text after the last "." of the name, lower-cased; none without a "." or when the only one
// is the first character.
std::optional<std::string> extensionOf(const std::string& name) {
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return std::nullopt;
    return Text::asciiLowercased(std::string_view(name).substr(dot + 1));
}

struct Examined {
    POSIX::FileStatus status;
    std::string canonicalPath;
};

} // namespace

Async<StoredUploadTask> makeScannedTask(ScanEntry entry, std::string batchId, std::string accountId,
                                        std::function<void()> tick) {
    const std::string now = ISO8601Timestamp::string(std::chrono::system_clock::now());
    const std::string id = Crypto::randomUUID();
    const std::string baseName = pathBaseName(entry.path);
    auto skipped = [&](const std::string& problem) {
        return StoredUploadTask(id, batchId, accountId, entry.path, entry.path, 0,
                                baseName.empty() ? entry.path : baseName, 0, UploadItemStatus::skipped,
                                problem, now, now);
    };

    std::optional<StoredUploadTask> task;
    if (entry.problem) {
        task = skipped(*entry.problem);
    } else if (auto extension = extensionOf(baseName); !extension || !isSupportedPhotoExtension(*extension)) {
        task = skipped("Unsupported file format");
    } else {
        std::optional<Examined> examined;
        try {
            examined = co_await WorkerPool::shared().run([path = entry.path] {
                return Examined{POSIX::fileStatus(path, true), POSIX::realPath(path)};
            });
        } catch (...) {
        }
        if (!examined) {
            task = skipped("The file could not be read");
        } else {
            task = StoredUploadTask(id, batchId, accountId, entry.path, examined->canonicalPath,
                                    examined->status.modifiedMilliseconds, baseName,
                                    double(examined->status.size), UploadItemStatus::ready, std::nullopt, now,
                                    std::nullopt);
        }
    }
    if (tick)
        tick();
    co_return std::move(*task);
}

} // namespace korvane
