/*
 * Turns scanned paths into upload tasks, running the cheap tests first: the entry's own problem,
 * then the extension, and only then the file's status and real path. An entry that fails a test
 * still yields a task, marked skipped with the reason as its text. The shorter overloads fill in
 * the time and then a random id before passing on to the one that does the work. The asynchronous
 * form runs that work on the shared worker pool and ticks afterwards.
 */
#include "KorvaneTransfer/scanning/ScannedTask.h"

#include "Concurrency/WorkerPool.h"
#include "Crypto/Crypto.h"
#include "KorvaneHome/files/POSIX.h"
#include "KorvaneHome/text/ISO8601Timestamp.h"
#include "KorvaneTransfer/progress/ReviewProgressReporter.h"
#include "KorvaneTransfer/scanning/SupportedPhotoExtensions.h"
#include "KorvaneTransfer/support/UploadPath.h"
#include "Text/ASCIICase.h"
#include "Text/PathExtension.h"

#include <chrono>

namespace korvane {

int ScanCounter::add(int count) {
    // fetch_add returns the value from before the addition, so the count is added again: at 5,
    // add(3) stores 8 and returns 8. A separate load could already include another thread's
    // addition.
    return value_.fetch_add(count) + count;
}

int ScanCounter::value() const {
    return value_.load();
}

std::function<void(int)> scanTick(std::shared_ptr<ScanCounter> counter,
                                  std::shared_ptr<ReviewProgressReporter> reporter) {
    return [counter = std::move(counter), reporter = std::move(reporter)](int count) {
        const int completed = counter->add(count);
        if (reporter) {
            // Counting and reporting are two steps, so with several workers a lower count can
            // reach the reporter after a higher one.
            reporter->report(
                UploadReviewProgress{UploadReviewStage::scanning, completed, std::nullopt, std::nullopt});
        }
    };
}

namespace {

// The name's extension, lower-cased, or none.
std::optional<std::string> extensionOf(std::string_view name) {
    const auto extension = Text::pathExtension(name);
    if (!extension) {
        return std::nullopt;
    }
    return Text::asciiLowercased(*extension);
}

struct Examined {
    POSIX::FileStatus status;
    // In `resolved`, or in the folders' last answer.
    std::string_view canonicalPath;
    // Owns the text that `canonicalPath` views when the path was resolved whole, so the view must
    // not outlive or be copied away from this struct.
    std::string resolved;
};

// The status and the real path of the file into `out`, reading the status once (not at all when
// the scan read it): most files are no link, and a file that is none resolves through its folder.
// A link is followed and resolved whole.
void examine(const std::string& path, const std::optional<POSIX::FileStatus>& scanned,
             ResolvedFolders& folders, Examined& out) {
    out.status = scanned ? *scanned : POSIX::fileStatus(path, false);
    const auto slash = path.rfind('/');
    if (out.status.isSymbolicLink) {
        // Replaces the link's own size and modification time with those of its target.
        out.status = POSIX::fileStatus(path, true);
    } else if (out.status.isRegularFile && slash != std::string::npos && slash + 1 < path.size()) {
        // For "/a.jpg" the slash is at 0 and the part before it is empty, so the root is named
        // outright; "/p/a.jpg" splits into "/p" and "a.jpg".
        const std::string_view folder =
            slash == 0 ? std::string_view("/") : std::string_view(path).substr(0, slash);
        out.canonicalPath = folders.realPathOf(path, folder, std::string_view(path).substr(slash + 1));
        return;
    }
    out.resolved = POSIX::realPath(path);
    out.canonicalPath = out.resolved;
}

} // namespace

std::string_view ResolvedFolders::realPathOf(const std::string& path, std::string_view folder,
                                             std::string_view name) {
    // Joining a dot name to the folder's real path would leave it unresolved in the result.
    if (name == "." || name == "..") {
        joined_ = POSIX::realPath(path);
        return joined_;
    }
    auto found = resolved_.find(folder);
    if (found == resolved_.end()) {
        // The path is resolved before anything is inserted, so a throw here leaves no entry and
        // the next file of the folder tries again.
        found = resolved_.emplace(std::string(folder), POSIX::realPath(std::string(folder))).first;
    }
    joined_.assign(found->second);
    // The root already ends in a slash: "/" and "a.jpg" give "/a.jpg", while "/p" needs one added
    // for "/p/a.jpg".
    if (!joined_.ends_with('/')) {
        joined_.push_back('/');
    }
    joined_ += name;
    return joined_;
}

StoredUploadTask scannedTask(const ScanEntry& entry, const std::string& batchId, const std::string& accountId,
                             ResolvedFolders& folders, const UploadWording& words) {
    return scannedTask(entry, batchId, accountId, folders,
                       ISO8601Timestamp::string(std::chrono::system_clock::now()), words);
}

StoredUploadTask scannedTask(const ScanEntry& entry, const std::string& batchId, const std::string& accountId,
                             ResolvedFolders& folders, const std::string& now, const UploadWording& words) {
    return scannedTask(entry, batchId, accountId, folders, now, Crypto::randomUUID(), words);
}

StoredUploadTask scannedTask(const ScanEntry& entry, const std::string& batchId, const std::string& accountId,
                             ResolvedFolders& folders, const std::string& now, std::string_view id,
                             const UploadWording& words) {
    const std::string_view baseName = pathBaseNameView(entry.path);
    // A skipped task uses the entry's path as its real path too, with zero for time and size, and
    // `now` as both the added and the finished moment.
    auto skipped = [&](const std::string& problem) {
        return StoredUploadTask(id, batchId, accountId, entry.path, entry.path, 0,
                                baseName.empty() ? entry.path : baseName, 0, UploadItemStatus::skipped,
                                problem, now, now);
    };
    if (entry.problem) {
        return skipped(*entry.problem);
    }
    // Lower-casing makes "JPG" match "jpg". Testing before `examine` spares unsupported files the
    // disk access, and a name without an extension gets the same note.
    if (auto extension = extensionOf(baseName); !extension || !isSupportedPhotoExtension(*extension)) {
        return skipped(words(UploadNote{.kind = UploadNoteKind::unsupportedFormat}));
    }
    Examined examined;
    try {
        examine(entry.path, entry.status, folders, examined);
    } catch (...) {
        // Any failure to look at the file makes it one that could not be read.
        return skipped(words(UploadNote{.kind = UploadNoteKind::fileUnreadable}));
    }
    // `canonicalPath` may view the buffer inside `folders`, so the task is built before another
    // path goes through it.
    return StoredUploadTask(id, batchId, accountId, entry.path, examined.canonicalPath,
                            examined.status.modifiedMilliseconds, baseName, double(examined.status.size),
                            UploadItemStatus::ready, std::nullopt, now, std::nullopt);
}

Async<StoredUploadTask> makeScannedTask(ScanEntry entry, std::string batchId, std::string accountId,
                                        std::function<void(int)> tick, UploadWording words) {
    // Capturing by reference works because the parameters are taken by value and live in the
    // coroutine's frame until the awaited run ends.
    auto task = co_await WorkerPool::shared().run([&entry, &batchId, &accountId, &words] {
        ResolvedFolders folders;
        return scannedTask(entry, batchId, accountId, folders, words);
    });
    // Skipped entries count as well as ready ones. An empty std::function would throw if called,
    // hence the test.
    if (tick) {
        tick(1);
    }
    co_return task;
}

} // namespace korvane
