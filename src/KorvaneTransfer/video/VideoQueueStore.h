#pragma once

#include "Concurrency/Actor.h"
#include "Concurrency/Async.h"
#include "Concurrency/Clock.h"
#include "KorvaneDesktop/DesktopDataPaths.h"
#include "KorvaneHome/json/OrderedJSON.h"
#include "KorvaneTransfer/model/UploadNote.h"
#include "KorvaneTransfer/persistence/JSONFileWriter.h"
#include "KorvaneTransfer/video/StoredVideoTask.h"

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// What the video queue's file held at launch, after the clean-up of old finished tasks.
struct VideoQueueContents {
    bool paused = false;
    std::vector<StoredVideoTask> tasks; // in queue order

    bool operator==(const VideoQueueContents&) const = default;
};

// The video queue on disk, one file per server environment, owned by this application alone.
// Each task's JSON is kept as it was read, so keys this program does not know, and stored values
// it did not change, are written back exactly; only what changed is touched. Writes are debounced
// (the first save of a burst starts the wait, later ones only replace the document) and atomic;
// a failed write is dropped silently, the next save writes the whole state again.
class VideoQueueStore : public Actor, public std::enable_shared_from_this<VideoQueueStore> {
public:
    static constexpr Clock::Duration applicationDebounce = std::chrono::milliseconds(250);

    // The debounce sleeps on `clock`; it and `base` must outlive the store.
    static std::shared_ptr<VideoQueueStore> make(std::string path, Clock::Duration debounce, Clock& clock,
                                                 Executor& base = ThreadPool::shared());
    // The store of one environment's queue as the application makes it.
    static std::shared_ptr<VideoQueueStore> make(const DesktopDataPaths& paths, std::string_view environment,
                                                 Clock& clock, Executor& base = ThreadPool::shared());

    const std::string& path() const noexcept { return path_; }

    // Never fails: a missing, unreadable or unaccepted file loads as an empty, unpaused queue.
    // Success, cancelled and skipped tasks finished 30 days or more before `now` (or at a time that
    // is not a date) are dropped; queued and uploading ones come back interrupted, in the words
    // `words` has for an interruption at close.
    Async<VideoQueueContents> load(std::chrono::system_clock::time_point now, UploadWording words);
    // Records the whole queue to be written after the debounce; returns at once.
    Async<void> save(bool paused, std::vector<StoredVideoTask> tasks);
    // Writes the pending document now, if there is one.
    Async<void> flush();

    // The known fields of a task as the file holds them.
    static OrderedJSON::Object encodeFields(const StoredVideoTask& task);
    // A task from its stored object; values of the wrong type read as their defaults.
    static StoredVideoTask decodeTask(const OrderedJSON::Object& object);

private:
    struct RawRow {
        OrderedJSON::Object object; // as last read or written, unknown keys included
        OrderedJSON::Object fields; // the known fields as last encoded
    };

    VideoQueueStore(std::string path, Clock::Duration debounce, Clock& clock, Executor& base);

    // The stored object of one task: the old one with only the changed known keys set.
    RawRow mergedRow(const StoredVideoTask& task) const;

    const std::string path_;
    std::shared_ptr<JSONFileWriter> writer_;
    std::map<std::string, RawRow> rows_; // on the strand only
};

} // namespace korvane
