/*
 * Turns a video task into an ordered JSON object and back. Writing lists the fields in a fixed
 * order and leaves out optionals that hold nothing; reading takes each field through a typed
 * getter and either returns a whole task or throws. Both directions spell the keys out for
 * themselves, so a key added or renamed on one side has to change on the other as well.
 */
#include "KorvaneTransfer/video/StoredVideoTask.h"

#include "KorvaneTransfer/model/UploadDecodingError.h"
#include "KorvaneTransfer/model/VideoFactsJSON.h"

#include <limits>

namespace korvane {

namespace {

// An empty optional leaves no key at all, not a null. T has to be a type OrderedJSON can be built
// from, which is why the enums and the metadata are converted separately in json().
template <class T>
void setIfPresent(OrderedJSON::Object& object, std::string_view key, const std::optional<T>& value) {
    if (value) {
        object.setValue(key, OrderedJSON(*value));
    }
}

// Folds a missing key and an explicit null into one null pointer, so the reader needs a single
// test for "not there".
const OrderedJSON* present(const OrderedJSON::Object& object, std::string_view key) {
    const OrderedJSON* value = object.value(key);
    return value && !value->isNull() ? value : nullptr;
}

} // namespace

OrderedJSON::Object StoredVideoTask::json() const {
    OrderedJSON::Object object{{"id", id},
                               {"batchId", batchId},
                               {"kind", std::string(rawValue(kind))},
                               {"name", name},
                               {"size", size},
                               {"status", std::string(rawValue(status))},
                               {"progress", progress},
                               {"transferredBytes", transferredBytes}};
    setIfPresent(object, "error", error);
    setIfPresent(object, "videoId", videoId);
    // Enums go out as their raw text, which fromJSON() maps back through the same enum type.
    if (stage) {
        object.setValue("stage", std::string(rawValue(*stage)));
    }
    if (skipReason) {
        object.setValue("skipReason", std::string(rawValue(*skipReason)));
    }
    if (video) {
        object.setValue("video", VideoFactsJSON::json(*video));
    }
    object.setValue("addedAt", addedAt);
    setIfPresent(object, "finishedAt", finishedAt);
    object.setValue("accountId", accountId);
    object.setValue("path", path);
    object.setValue("realPath", realPath);
    setIfPresent(object, "thumbnailUrl", thumbnailUrl);
    setIfPresent(object, "missing", missing);
    return object;
}

StoredVideoTask StoredVideoTask::fromJSON(const OrderedJSON& value) {
    const OrderedJSON::Object& object = UploadDecoding::object(value, "StoredVideoTask");
    // Fields are filled into a local, so a throw part-way leaves the caller with no half-read
    // task.
    StoredVideoTask task;
    task.id = UploadDecoding::string(object, "id");
    task.batchId = UploadDecoding::string(object, "batchId");
    task.kind = UploadDecoding::rawValue<UploadMediaKind>(UploadDecoding::required(object, "kind"),
                                                          "UploadMediaKind");
    task.name = UploadDecoding::string(object, "name");
    task.size = UploadDecoding::integer(object, "size");
    task.status = UploadDecoding::rawValue<UploadItemStatus>(UploadDecoding::required(object, "status"),
                                                             "UploadItemStatus");
    // Read at 64 bits and checked before narrowing: with a 32-bit int, 2147483648 would not fit
    // and the cast would change its value. The check concerns the range of the type, not
    // percentages.
    const std::int64_t progress = UploadDecoding::integer(object, "progress");
    if (progress < std::numeric_limits<int>::min() || progress > std::numeric_limits<int>::max()) {
        throw UploadDecodingError("\"progress\" is out of range");
    }
    task.progress = static_cast<int>(progress);
    task.transferredBytes = UploadDecoding::integer(object, "transferredBytes");
    // present() only decides whether to read; the typed getter then looks the key up again, so a
    // value of the wrong type throws instead of passing as absent.
    if (present(object, "error")) {
        task.error = UploadDecoding::string(object, "error");
    }
    if (present(object, "videoId")) {
        task.videoId = UploadDecoding::integer(object, "videoId");
    }
    if (const OrderedJSON* stage = present(object, "stage")) {
        task.stage = UploadDecoding::rawValue<UploadItemStage>(*stage, "UploadItemStage");
    }
    if (const OrderedJSON* reason = present(object, "skipReason")) {
        task.skipReason = UploadDecoding::rawValue<UploadSkipReason>(*reason, "UploadSkipReason");
    }
    if (const OrderedJSON* video = present(object, "video")) {
        task.video = VideoFactsJSON::fromJSON(*video);
    }
    task.addedAt = UploadDecoding::string(object, "addedAt");
    if (present(object, "finishedAt")) {
        task.finishedAt = UploadDecoding::string(object, "finishedAt");
    }
    task.accountId = UploadDecoding::string(object, "accountId");
    task.path = UploadDecoding::string(object, "path");
    task.realPath = UploadDecoding::string(object, "realPath");
    if (present(object, "thumbnailUrl")) {
        task.thumbnailUrl = UploadDecoding::string(object, "thumbnailUrl");
    }
    if (present(object, "missing")) {
        task.missing = UploadDecoding::boolean(object, "missing");
    }
    return task;
}

} // namespace korvane
