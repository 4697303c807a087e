#include "KorvaneHome/upload/StoredUploadTask.h"

#include <cmath>

namespace korvane {

namespace {

bool holdsText(const OrderedJSON::Object& object, std::string_view key) {
    const OrderedJSON* value = object.value(key);
    return value && value->stringValue();
}

bool holdsNumber(const OrderedJSON::Object& object, std::string_view key) {
    const OrderedJSON* value = object.value(key);
    return value && value->numberValue();
}

} // namespace

namespace {

bool passesTaskRules(const OrderedJSON::Object& object) {
    for (const char* key : {"id", "batchId", "name", "accountId", "canonicalPath", "path", "addedAt"}) {
        if (!holdsText(object, key)) {
            return false;
        }
    }
    const auto status = object.string("status");
    if (!status || !fromRawValue<UploadItemStatus>(*status)) {
        return false;
    }
    for (const char* key : {"size", "progress", "transferredBytes", "mtimeMs"}) {
        if (!holdsNumber(object, key)) {
            return false;
        }
    }
    return !object.value("capturedAt") || holdsText(object, "capturedAt");
}

} // namespace

std::optional<StoredUploadTask> StoredUploadTask::fromJSON(const OrderedJSON& value) {
    const OrderedJSON::Object* object = value.objectValue();
    if (!object || !passesTaskRules(*object)) {
        return std::nullopt;
    }
    return StoredUploadTask(*object);
}

std::optional<StoredUploadTask> StoredUploadTask::fromJSON(OrderedJSON&& value) {
    OrderedJSON::Object* object = value.objectValue();
    if (!object || !passesTaskRules(*object)) {
        return std::nullopt;
    }
    return StoredUploadTask(std::move(*object));
}

StoredUploadTask::StoredUploadTask(std::string_view id, std::string_view batchId, std::string_view accountId,
                                   std::string_view path, std::string_view canonicalPath, double mtimeMs,
                                   std::string_view name, double size, UploadItemStatus status,
                                   std::optional<std::string> error, std::string_view addedAt,
                                   std::optional<std::string> finishedAt) {
    raw.setValue("id", OrderedJSON(id));
    raw.setValue("batchId", OrderedJSON(batchId));
    raw.setValue("accountId", OrderedJSON(accountId));
    raw.setValue("path", OrderedJSON(path));
    raw.setValue("canonicalPath", OrderedJSON(canonicalPath));
    raw.setValue("mtimeMs", mtimeMs);
    raw.setValue("name", OrderedJSON(name));
    raw.setValue("size", size);
    raw.setValue("status", OrderedJSON(rawValue(status)));
    raw.setValue("progress", 0);
    raw.setValue("transferredBytes", 0);
    setError(error);
    raw.setValue("addedAt", OrderedJSON(addedAt));
    setFinishedAt(finishedAt);
}

std::string_view StoredUploadTask::textView(std::string_view key) const {
    const OrderedJSON* value = raw.value(key);
    const std::string* text = value ? value->stringValue() : nullptr;
    return text ? std::string_view(*text) : std::string_view();
}

UploadItemStatus StoredUploadTask::status() const {
    const auto text = raw.string("status");
    return text ? fromRawValue<UploadItemStatus>(*text).value_or(UploadItemStatus::failed)
                : UploadItemStatus::failed;
}

std::optional<std::int64_t> StoredUploadTask::imageId() const {
    const OrderedJSON* value = raw.value("imageId");
    const auto number = value ? value->numberValue() : std::nullopt;
    // Both ends of the signed 64-bit range are powers of two, exact as doubles; NaN fails both.
    if (!number || !(*number >= -9223372036854775808.0 && *number < 9223372036854775808.0)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(std::trunc(*number));
}

std::optional<UploadAcknowledgement> StoredUploadTask::ack() const {
    const auto text = raw.string("ack");
    return text ? fromRawValue<UploadAcknowledgement>(*text) : std::nullopt;
}

void StoredUploadTask::setImageId(std::optional<std::int64_t> value) {
    raw.setValue("imageId", value ? std::optional<OrderedJSON>(*value) : std::nullopt);
}

void StoredUploadTask::setAck(std::optional<UploadAcknowledgement> value) {
    raw.setValue("ack", value ? std::optional<OrderedJSON>(OrderedJSON(rawValue(*value))) : std::nullopt);
}

double StoredUploadTask::number(std::string_view key) const {
    const OrderedJSON* value = raw.value(key);
    return value ? value->numberValue().value_or(0) : 0;
}

void StoredUploadTask::setText(std::string_view key, const std::optional<std::string>& value) {
    raw.setValue(key, value ? std::optional<OrderedJSON>(OrderedJSON(*value)) : std::nullopt);
}

} // namespace korvane
