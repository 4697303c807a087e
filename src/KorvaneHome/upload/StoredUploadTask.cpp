#include "KorvaneHome/upload/StoredUploadTask.h"

#include "Text/Text.h"

#include <atomic>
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

// The keys of StoredUploadTask::Field, in its order.
constexpr std::array<std::string_view, 18> fieldKeys = {
    "id",      "batchId",    "accountId", "path",       "canonicalPath",    "name",
    "addedAt", "mtimeMs",    "size",      "progress",   "transferredBytes", "status",
    "error",   "capturedAt", "endpoint",  "finishedAt", "imageId",          "ack",
};

std::atomic<std::uint64_t> stamps{0};

} // namespace

std::uint64_t StoredTaskObject::nextStamp() noexcept {
    return stamps.fetch_add(1, std::memory_order_relaxed) + 1;
}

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
    learnPlaces();
}

void StoredUploadTask::learnPlaces() {
    static_assert(fieldKeys.size() == fieldCount);
    places_.fill(-1);
    placesStamp_ = 0;
    const auto& entries = raw.entries;
    if (entries.size() > 30'000)
        return;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string& key = entries[i].key;
        bool matched = false;
        for (std::size_t f = 0; f < fieldCount; ++f) {
            if (key == fieldKeys[f]) {
                // Keys are unique; a lookup takes the first all the same.
                if (places_[f] < 0)
                    places_[f] = std::int16_t(i);
                matched = true;
                break;
            }
        }
        // A key outside ASCII may be equivalent to one of the fields': such a task is searched.
        if (!matched && !Text::isASCII(key))
            return;
    }
    const OrderedJSON* stored = places_[std::size_t(Field::status)] < 0
                                    ? nullptr
                                    : &entries[std::size_t(places_[std::size_t(Field::status)])].value;
    const std::string* text = stored ? stored->stringValue() : nullptr;
    status_ = text ? fromRawValue<UploadItemStatus>(*text).value_or(UploadItemStatus::failed)
                   : UploadItemStatus::failed;
    placesStamp_ = raw.stamp();
}

const OrderedJSON* StoredUploadTask::field(Field key) const {
    if (placesStamp_ != raw.stamp())
        return raw.value(fieldKeys[std::size_t(key)]);
    const auto place = places_[std::size_t(key)];
    return place < 0 ? nullptr : &raw.entries[std::size_t(place)].value;
}

std::string_view StoredUploadTask::text(Field key) const {
    const OrderedJSON* value = field(key);
    const std::string* text = value ? value->stringValue() : nullptr;
    return text ? std::string_view(*text) : std::string_view();
}

std::optional<std::string> StoredUploadTask::optionalText(Field key) const {
    const OrderedJSON* value = field(key);
    const std::string* text = value ? value->stringValue() : nullptr;
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

void StoredUploadTask::set(Field key, std::optional<OrderedJSON> value) {
    const bool placed = placesStamp_ == raw.stamp() && places_[std::size_t(key)] >= 0;
    if (placed && value) {
        // In place: every key stays where it was.
        raw.changed();
        raw.entries[std::size_t(places_[std::size_t(key)])].value = std::move(*value);
        if (key == Field::status) {
            const std::string* text = raw.entries[std::size_t(places_[std::size_t(key)])].value.stringValue();
            status_ = text ? fromRawValue<UploadItemStatus>(*text).value_or(UploadItemStatus::failed)
                           : UploadItemStatus::failed;
        }
        placesStamp_ = raw.stamp();
        return;
    }
    raw.setValue(fieldKeys[std::size_t(key)], std::move(value));
    learnPlaces();
}

std::string_view StoredUploadTask::textView(std::string_view key) const {
    for (std::size_t f = 0; f < fieldCount; ++f)
        if (fieldKeys[f] == key)
            return text(Field(f));
    const OrderedJSON* value = raw.value(key);
    const std::string* text = value ? value->stringValue() : nullptr;
    return text ? std::string_view(*text) : std::string_view();
}

UploadItemStatus StoredUploadTask::status() const {
    if (placesStamp_ == raw.stamp())
        return status_;
    const auto text = raw.string("status");
    return text ? fromRawValue<UploadItemStatus>(*text).value_or(UploadItemStatus::failed)
                : UploadItemStatus::failed;
}

std::optional<std::int64_t> StoredUploadTask::imageId() const {
    const OrderedJSON* value = field(Field::imageId);
    const auto number = value ? value->numberValue() : std::nullopt;
    // Both ends of the signed 64-bit range are powers of two, exact as doubles; NaN fails both.
    if (!number || !(*number >= -9223372036854775808.0 && *number < 9223372036854775808.0)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(std::trunc(*number));
}

std::optional<UploadAcknowledgement> StoredUploadTask::ack() const {
    const OrderedJSON* value = field(Field::ack);
    const std::string* text = value ? value->stringValue() : nullptr;
    return text ? fromRawValue<UploadAcknowledgement>(*text) : std::nullopt;
}

void StoredUploadTask::setImageId(std::optional<std::int64_t> value) {
    set(Field::imageId, value ? std::optional<OrderedJSON>(*value) : std::nullopt);
}

void StoredUploadTask::setAck(std::optional<UploadAcknowledgement> value) {
    set(Field::ack, value ? std::optional<OrderedJSON>(OrderedJSON(rawValue(*value))) : std::nullopt);
}

double StoredUploadTask::number(Field key) const {
    const OrderedJSON* value = field(key);
    return value ? value->numberValue().value_or(0) : 0;
}

void StoredUploadTask::setText(Field key, const std::optional<std::string>& value) {
    set(key, value ? std::optional<OrderedJSON>(OrderedJSON(*value)) : std::nullopt);
}

} // namespace korvane
