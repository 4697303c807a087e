/*
 * Keeps the video queue in one JSON file and reads it back after a restart. `load` accepts the
 * document whole or not at all, remembers each task's stored object in `rows_`, leaves out expired
 * tasks and marks cut-off ones as interrupted. `save` merges each task into its remembered object
 * and schedules the whole document with the writer, which `flush` awaits. `load` has to come
 * before the first `save`, or the merge has no stored objects to start from and keys the store
 * does not know are lost. `rows_` is touched on the actor only; reading and parsing happen on the
 * worker pool.
 */
#include "KorvaneTransfer/video/VideoQueueStore.h"

#include "Concurrency/WorkerPool.h"
#include "KorvaneCore/json/ISO8601Date.h"
#include "KorvaneHome/files/POSIX.h"
#include "KorvaneTransfer/model/VideoFactsJSON.h"

#include <array>
#include <cmath>

namespace korvane {

namespace {

// Just under the largest 64-bit signed integer, about 9.22e18, so a number below it can be rounded
// and converted without overflow.
constexpr double wholeNumberLimit = 9'000'000'000'000'000'000.0;
// 30 days: 30 × 86,400 seconds.
constexpr auto finishedTaskLifetime = std::chrono::seconds(2'592'000);
// Far above what any queue of videos keeps here, as for the photo queue's state; a larger file
// is not one of ours and is never read whole.
constexpr std::size_t maximumFileSize = 256 * 1024 * 1024;

// The keys the store owns, in the order a new task object gets them.
constexpr std::array<std::string_view, 18> knownKeys{
    "id",       "batchId",          "kind",       "name",      "size",       "status",
    "progress", "transferredBytes", "addedAt",    "accountId", "path",       "realPath",
    "video",    "videoId",          "skipReason", "error",     "finishedAt", "missing"};

// None for a missing value, one that is not a number, one that is not finite, or one at or beyond
// the limit in either direction. Fractions are accepted and rounded: 2.5 gives 3 and -2.5 gives
// -3.
std::optional<std::int64_t> wholeNumber(const OrderedJSON* value) {
    if (!value) {
        return std::nullopt;
    }
    const auto number = value->numberValue();
    if (!number || !std::isfinite(*number) || !(std::fabs(*number) < wholeNumberLimit)) {
        return std::nullopt;
    }
    // Halves away from zero.
    return static_cast<std::int64_t>(std::llround(*number));
}

// A missing key and a value that is not a string both give none, so callers need only one
// fallback.
std::optional<std::string> text(const OrderedJSON::Object& object, std::string_view key) {
    const OrderedJSON* value = object.value(key);
    if (const std::string* string = value ? value->stringValue() : nullptr) {
        return *string;
    }
    return std::nullopt;
}

template <class E> std::optional<E> rawCase(const OrderedJSON::Object& object, std::string_view key) {
    if (auto raw = text(object, key)) {
        return fromRawValue<E>(*raw);
    }
    return std::nullopt;
}

// Duration, width and height are required: without any one of them the task has no video facts at
// all. Codec, frame rate and audio are optional and fall back to an empty text, none and false.
std::optional<VideoMetadata> decodeVideo(const OrderedJSON* value) {
    const OrderedJSON::Object* object = value ? value->objectValue() : nullptr;
    if (!object) {
        return std::nullopt;
    }
    const OrderedJSON* duration = object->value("durationSeconds");
    const auto durationSeconds = duration ? duration->numberValue() : std::nullopt;
    const auto width = wholeNumber(object->value("width"));
    const auto height = wholeNumber(object->value("height"));
    if (!durationSeconds || !width || !height) {
        return std::nullopt;
    }
    VideoMetadata meta;
    meta.durationSeconds = *durationSeconds;
    meta.width = static_cast<int>(*width);
    meta.height = static_cast<int>(*height);
    meta.videoCodec = text(*object, "codec").value_or("");
    if (const OrderedJSON* frameRate = object->value("frameRate")) {
        meta.frameRate = frameRate->numberValue();
    }
    const OrderedJSON* hasAudio = object->value("hasAudio");
    meta.hasAudio = (hasAudio ? hasAudio->boolValue() : std::nullopt).value_or(false);
    return meta;
}

bool isString(const OrderedJSON* value) {
    return value && value->stringValue();
}

// Every rule a document must meet before any of it is taken; there is no migration.
const OrderedJSON::Array* acceptedTasks(const OrderedJSON& document) {
    const OrderedJSON::Object* root = document.objectValue();
    if (!root) {
        return nullptr;
    }
    const OrderedJSON* version = root->value("version");
    const OrderedJSON* paused = root->value("paused");
    const OrderedJSON* tasks = root->value("tasks");
    // A version that is not a number also compares unequal to 1 and is refused. `paused` is tested
    // for being a boolean, not for being true, so false passes.
    if (!version || version->numberValue() != 1.0 || !paused || !paused->boolValue() || !tasks ||
        !tasks->arrayValue()) {
        return nullptr;
    }
    // One element that breaks a rule refuses the whole document. `load` relies on this when it
    // dereferences `paused` and each element without checking them again.
    for (const OrderedJSON& element : *tasks->arrayValue()) {
        const OrderedJSON::Object* task = element.objectValue();
        if (!task) {
            return nullptr;
        }
        const OrderedJSON* kind = task->value("kind");
        if (!kind || !kind->stringValue() || *kind->stringValue() != "video" ||
            !isString(task->value("id")) || !isString(task->value("path")) ||
            !isString(task->value("accountId"))) {
            return nullptr;
        }
    }
    // Points into `document`, which must stay alive for as long as the array is used.
    return tasks->arrayValue();
}

// Only succeeded, cancelled and skipped tasks expire, so a failed or interrupted one stays however
// old it is. Without a finish time a task is kept; with one that cannot be parsed it counts as
// expired. Exactly 30 days is already expired.
bool isExpired(const StoredVideoTask& task, std::chrono::system_clock::time_point now) {
    using enum UploadItemStatus;
    if (task.status != success && task.status != cancelled && task.status != skipped) {
        return false;
    }
    if (!task.finishedAt || task.finishedAt->empty()) {
        return false;
    }
    const auto finished = parseISO8601Date(*task.finishedAt);
    return !finished || now - *finished >= finishedTaskLifetime;
}

} // namespace

std::shared_ptr<VideoQueueStore> VideoQueueStore::make(std::string path, Clock::Duration debounce,
                                                       Clock& clock, Executor& base) {
    return std::shared_ptr<VideoQueueStore>(new VideoQueueStore(std::move(path), debounce, clock, base));
}

std::shared_ptr<VideoQueueStore> VideoQueueStore::make(const DesktopDataPaths& paths,
                                                       std::string_view environment, Clock& clock,
                                                       Executor& base) {
    return make(paths.videoUploadQueueFile(environment), applicationDebounce, clock, base);
}

VideoQueueStore::VideoQueueStore(std::string path, Clock::Duration debounce, Clock& clock, Executor& base)
    : Actor(base)
    , path_(std::move(path)) {
    // A failed write is not reported: the next save writes the whole queue again.
    writer_ = JSONFileWriter::make(
        path_, debounce, [](std::exception_ptr) {}, clock, executor());
}

OrderedJSON::Object VideoQueueStore::encodeFields(const StoredVideoTask& task) {
    OrderedJSON::Object fields{{"id", task.id},
                               {"batchId", task.batchId},
                               {"kind", std::string(rawValue(task.kind))},
                               {"name", task.name},
                               {"size", task.size},
                               {"status", std::string(rawValue(task.status))},
                               {"progress", task.progress},
                               {"transferredBytes", task.transferredBytes},
                               {"addedAt", task.addedAt},
                               {"accountId", task.accountId},
                               {"path", task.path},
                               {"realPath", task.realPath}};
    // Optional fields get a key only when they hold a value, which lets `mergedRow` tell a cleared
    // field from an unchanged one.
    if (task.video) {
        fields.setValue("video", VideoFactsJSON::queueFileJSON(*task.video));
    }
    if (task.videoId) {
        fields.setValue("videoId", *task.videoId);
    }
    if (task.skipReason) {
        fields.setValue("skipReason", std::string(rawValue(*task.skipReason)));
    }
    if (task.error) {
        fields.setValue("error", *task.error);
    }
    if (task.finishedAt) {
        fields.setValue("finishedAt", *task.finishedAt);
    }
    if (task.missing) {
        fields.setValue("missing", *task.missing);
    }
    return fields;
}

// Never refuses a task: a field that is missing or of the wrong type takes a fallback.
// `acceptedTasks` has already made sure that id, path and account are strings.
StoredVideoTask VideoQueueStore::decodeTask(const OrderedJSON::Object& object) {
    StoredVideoTask task;
    task.id = text(object, "id").value_or("");
    task.batchId = text(object, "batchId").value_or("");
    task.kind = UploadMediaKind::video;
    task.name = text(object, "name").value_or("");
    task.size = wholeNumber(object.value("size")).value_or(0);
    // An unreadable status becomes failed, which `load` neither expires nor turns into an
    // interruption, so the task stays in the list.
    task.status = rawCase<UploadItemStatus>(object, "status").value_or(UploadItemStatus::failed);
    task.progress = static_cast<int>(wholeNumber(object.value("progress")).value_or(0));
    task.transferredBytes = wholeNumber(object.value("transferredBytes")).value_or(0);
    task.error = text(object, "error");
    task.videoId = wholeNumber(object.value("videoId"));
    task.stage = rawCase<UploadItemStage>(object, "stage");
    task.skipReason = rawCase<UploadSkipReason>(object, "skipReason");
    task.video = decodeVideo(object.value("video"));
    task.addedAt = text(object, "addedAt").value_or("");
    task.finishedAt = text(object, "finishedAt");
    task.accountId = text(object, "accountId").value_or("");
    task.path = text(object, "path").value_or("");
    // A row without a real path uses the plain path, which has been read just above.
    task.realPath = text(object, "realPath").value_or(task.path);
    task.thumbnailUrl = text(object, "thumbnailUrl");
    if (const OrderedJSON* missing = object.value("missing")) {
        task.missing = missing->boolValue();
    }
    return task;
}

Async<VideoQueueContents> VideoQueueStore::load(std::chrono::system_clock::time_point now,
                                                UploadWording words) {
    return isolated([self = shared_from_this(), now,
                     closedText = words(UploadNote{
                         .kind = UploadNoteKind::interruptedAtClose})]() -> Async<VideoQueueContents> {
        // Read and parsed on the worker pool, so a large file does not hold up the actor. A
        // standard exception from either step gives no document, and the queue then starts with
        // default contents, just as with a refused one.
        std::optional<OrderedJSON> document =
            co_await WorkerPool::shared().run([path = self->path_]() -> std::optional<OrderedJSON> {
                try {
                    return OrderedJSON::parse(POSIX::readFile(path, maximumFileSize));
                } catch (const std::exception&) {
                    return std::nullopt;
                }
            });
        self->assertIsolated();
        VideoQueueContents contents;
        const OrderedJSON::Array* tasks = document ? acceptedTasks(*document) : nullptr;
        if (!tasks) {
            co_return contents;
        }
        contents.paused = *document->objectValue()->value("paused")->boolValue();
        for (const OrderedJSON& element : *tasks) {
            const OrderedJSON::Object& object = *element.objectValue();
            StoredVideoTask task = decodeTask(object);
            // What is on disk now is what the next save compares against.
            self->rows_[task.id] = RawRow{object, encodeFields(task)};
            // An expired task keeps its row for now, but as it is not handed to the queue, it
            // leaves the file when a later save writes the tasks it is given.
            if (isExpired(task, now)) {
                continue;
            }
            // Changed only after the row was recorded, so the next save sees a difference from the
            // file and writes it. A task stored as uploading at 40 percent comes back interrupted
            // at 0.
            if (task.status == UploadItemStatus::queued || task.status == UploadItemStatus::uploading) {
                task.status = UploadItemStatus::interrupted;
                task.progress = 0;
                task.transferredBytes = 0;
                task.error = closedText;
            }
            contents.tasks.push_back(std::move(task));
        }
        co_return contents;
    });
}

// Starts from the stored object and replaces only the known keys whose encoded value has changed,
// so unknown keys survive. A stored size of 10.4 is decoded as 10 and encoded as 10 both times;
// the two agree, and the file keeps 10.4. A task without a row gets its object built from the
// known keys, in their listed order.
VideoQueueStore::RawRow VideoQueueStore::mergedRow(const StoredVideoTask& task) const {
    RawRow merged{{}, encodeFields(task)};
    const auto found = rows_.find(task.id);
    const RawRow* row = found == rows_.end() ? nullptr : &found->second;
    if (row) {
        merged.object = row->object;
    }
    for (std::string_view key : knownKeys) {
        const OrderedJSON* now = merged.fields.value(key);
        if (row) {
            const OrderedJSON* before = row->fields.value(key);
            // Unchanged since it was last read or written: the stored text stays as it is.
            if ((!now && !before) || (now && before && *now == *before)) {
                continue;
            }
        }
        merged.object.setValue(key, now ? std::optional<OrderedJSON>(*now) : std::nullopt);
    }
    // `decodeTask` reads these two when a stored object has them, but no saved object carries them
    // on.
    merged.object.removeValue("thumbnailUrl");
    merged.object.removeValue("stage");
    return merged;
}

Async<void> VideoQueueStore::save(bool paused, std::vector<StoredVideoTask> tasks) {
    return isolated([self = shared_from_this(), paused, tasks = std::move(tasks)]() -> Async<void> {
        self->assertIsolated();
        std::map<std::string, RawRow> rows;
        OrderedJSON::Array objects;
        objects.reserve(tasks.size());
        for (const StoredVideoTask& task : tasks) {
            RawRow row = self->mergedRow(task);
            // Copied into the document here, because the row itself moves into the new map on the
            // next line.
            objects.emplace_back(row.object);
            rows[task.id] = std::move(row);
        }
        // Replaced as a whole, which drops the rows of tasks no longer in the queue. The next save
        // compares against what is scheduled here, even if the write has not happened yet.
        self->rows_ = std::move(rows);
        self->writer_->schedule(
            OrderedJSON::Object{{"version", 1}, {"paused", paused}, {"tasks", std::move(objects)}});
        // Done once the write is scheduled, not once it is on disk; `flush` is the call that waits
        // for the writer.
        co_return;
    });
}

Async<void> VideoQueueStore::flush() {
    return isolated([self = shared_from_this()]() -> Async<void> { co_await self->writer_->flush(); });
}

} // namespace korvane
