#include "KorvaneTransfer/photos/PhotoPathScan.h"

#include "Concurrency/TaskGroup.h"
#include "Concurrency/WorkerPool.h"
#include "Crypto/Crypto.h"
#include "KorvaneHome/files/POSIX.h"
#include "KorvaneHome/text/ISO8601Timestamp.h"
#include "KorvaneTransfer/scanning/FolderScan.h"
#include "KorvaneTransfer/scanning/ScannedTask.h"
#include "KorvaneTransfer/support/UploadPath.h"

#include <algorithm>
#include <chrono>
#include <iterator>

namespace korvane {

namespace {

// Appends the entries one given path stands for to `entries`. Blocking: runs on a worker.
void appendEntriesOf(std::string path, std::vector<ScanEntry>& entries, const UploadWording& words) {
    POSIX::FileStatus status;
    try {
        status = POSIX::fileStatus(path, false);
    } catch (const POSIXFailure&) {
        entries.push_back({std::move(path), words(UploadNote{.kind = UploadNoteKind::pathMissing})});
        return;
    }
    if (status.isSymbolicLink) {
        entries.push_back({std::move(path), words(UploadNote{.kind = UploadNoteKind::symbolicLink})});
    } else if (status.isDirectory) {
        collectFolderEntries(path, entries, words);
    } else if (status.isRegularFile) {
        entries.push_back({std::move(path), std::nullopt, status});
    } else {
        entries.push_back({std::move(path), words(UploadNote{.kind = UploadNoteKind::notFileOrFolder})});
    }
}

// The same for a path in a hidden folder, every entry refused for lying there. Nothing there is
// ever sent, but each file chosen there is told of: left out without a word, a batch chosen in a
// hidden folder read as if only what lay elsewhere had been chosen, or nothing at all; and a
// folder chosen there counts its files, as the review counts every other refusal.
void appendHiddenEntriesOf(std::string path, std::vector<ScanEntry>& entries, const UploadWording& words) {
    const std::size_t first = entries.size();
    appendEntriesOf(std::move(path), entries, words);
    const std::string refusal = words(UploadNote{.kind = UploadNoteKind::hiddenFolder});
    for (std::size_t at = first; at < entries.size(); ++at) {
        entries[at].problem = refusal;
        entries[at].status.reset();
    }
}

// Runs `stretch(part, begin, end)` over `parts` stretches of [0, count), side by side, each
// knowing its place among them, and waits for them all.
template <class Stretch> Async<void> inStretches(std::size_t parts, std::size_t count, Stretch stretch) {
    if (parts == 0) {
        co_return;
    }
    const std::size_t length = (count + parts - 1) / parts;
    TaskGroup<void> group;
    for (std::size_t part = 0; part < parts; ++part) {
        const std::size_t begin = std::min(count, part * length);
        const std::size_t end = std::min(count, begin + length);
        group.spawn([&stretch, part, begin, end] { return stretch(part, begin, end); });
    }
    co_await group.waitAll();
}

// Lists given[begin, end) into `listed`, one path after another on a worker.
Async<void> listStretch(std::vector<std::string>& given, std::vector<ScanEntry>& listed, std::size_t begin,
                        std::size_t end, const std::string& base, const UploadWording& words) {
    listed = co_await WorkerPool::shared().run([&] {
        std::vector<ScanEntry> entries;
        // A path a file: most adds of many paths are a folder's files handed over one by one.
        entries.reserve(end - begin);
        for (std::size_t i = begin; i < end; ++i) {
            // The paths of a folder's walk are standard already: each is taken over, not made again.
            std::string path =
                isStandardPath(given[i]) ? std::move(given[i]) : standardizePath(given[i], base);
            if (hasHiddenComponent(path)) {
                appendHiddenEntriesOf(std::move(path), entries, words);
            } else {
                appendEntriesOf(std::move(path), entries, words);
            }
        }
        return entries;
    });
}

// Classifies entries[begin, end) into `made`, one after another on a worker.
Async<void> examineStretch(const std::vector<const ScanEntry*>& entries, std::vector<StoredUploadTask>& made,
                           std::size_t begin, std::size_t end, std::string batchId, std::string accountId,
                           std::string addedAt, std::function<void(int)> tick, const UploadWording& words) {
    made = co_await WorkerPool::shared().run([&] {
        std::vector<StoredUploadTask> out;
        out.reserve(end - begin);
        ResolvedFolders folders;
        // The ids are drawn a few hundred at a time: one draw each queued the workers on the random
        // source's lock, and their texts lie in one string a draw.
        constexpr std::size_t idsPerDraw = 256;
        std::string ids;
        std::size_t nextId = 0;
        // The count goes out every few files, and the rest at the end: a report per file took the
        // counter's and the reporter's locks on every worker for each one.
        constexpr int filesPerTick = 64;
        int unticked = 0;
        for (std::size_t i = begin; i < end; ++i) {
            if (nextId == ids.size()) {
                ids = Crypto::randomUUIDs(std::min<std::size_t>(end - i, idsPerDraw));
                nextId = 0;
            }
            const std::string_view id = std::string_view(ids).substr(nextId, Crypto::uuidTextLength);
            nextId += Crypto::uuidTextLength;
            out.push_back(scannedTask(*entries[i], batchId, accountId, folders, addedAt, id, words));
            if (tick && ++unticked == filesPerTick) {
                tick(unticked);
                unticked = 0;
            }
        }
        if (tick && unticked > 0) {
            tick(unticked);
        }
        return out;
    });
}

} // namespace

Async<std::vector<StoredUploadTask>> scanAddedPaths(std::vector<std::string> given, std::string batchId,
                                                    std::string accountId, int width,
                                                    std::function<void(int)> tick, UploadWording words) {
    // The paths are listed in as many stretches as `width` allows, side by side on workers, and
    // the stretches read in the paths' order: a hop per path made a folder handed over as its
    // files pay a round trip to the pool for every one of them, and one worker for all of them
    // read the status of 100,000 files one after another while the others waited. The entries
    // stay in the stretches they were listed in, read through one list of their places: moving
    // 100,000 of them into one list was a pass of its own before the examining could start.
    const std::string base = POSIX::currentDirectory().value_or("/");
    const std::size_t listers = std::min<std::size_t>(std::size_t(std::max(width, 1)), given.size());
    std::vector<std::vector<ScanEntry>> listed(listers);
    co_await inStretches(listers, given.size(), [&](std::size_t part, std::size_t begin, std::size_t end) {
        return listStretch(given, listed[part], begin, end, base, words);
    });
    // The given paths are let go with the listing (assigned an empty list, not `{}`: that clears a
    // vector and keeps its room).
    given = std::vector<std::string>();
    std::vector<const ScanEntry*> entries;
    {
        std::size_t count = 0;
        for (const auto& stretch : listed) {
            count += stretch.size();
        }
        entries.reserve(count);
        for (const auto& stretch : listed) {
            for (const auto& entry : stretch) {
                entries.push_back(&entry);
            }
        }
    }
    // At most `width` entries are examined at once: as many runs on the pool, each over its own
    // stretch of the entries, so the tasks come out in the order of the entries.
    const std::size_t runs = std::min<std::size_t>(std::size_t(std::max(width, 1)), entries.size());
    // One moment for the whole add: stretches examined side by side would otherwise interleave
    // their times, and the list, ordered by when items were added, would mix the folder's order.
    const std::string addedAt = ISO8601Timestamp::string(std::chrono::system_clock::now());
    std::vector<std::vector<StoredUploadTask>> stretches(runs);
    co_await inStretches(runs, entries.size(), [&](std::size_t part, std::size_t begin, std::size_t end) {
        return examineStretch(entries, stretches[part], begin, end, batchId, accountId, addedAt, tick, words);
    });
    std::vector<StoredUploadTask> tasks;
    tasks.reserve(entries.size());
    for (auto& stretch : stretches) {
        std::move(stretch.begin(), stretch.end(), std::back_inserter(tasks));
    }
    co_return tasks;
}

} // namespace korvane
