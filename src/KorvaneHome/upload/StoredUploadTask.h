#pragma once

#include "KorvaneHome/json/OrderedJSON.h"
#include "KorvaneHome/upload/UploadItemStatus.h"
#include "KorvaneHome/upload/UploadLedgerLine.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace korvane {

// The object of one stored task: every change made through it takes a new stamp, unique in the
// process, so that what its task learnt of it (where each key lies) is known to be current or
// not. Copies keep the stamp, as they hold the same keys in the same places. Change it through
// setValue, removeValue or value(): a change made to `entries` directly is not seen.
class StoredTaskObject : public OrderedJSON::Object {
public:
    StoredTaskObject() noexcept
        : stamp_(nextStamp()) {}
    explicit StoredTaskObject(OrderedJSON::Object object) noexcept
        : Object(std::move(object))
        , stamp_(nextStamp()) {}
    StoredTaskObject(const StoredTaskObject&) = default;
    StoredTaskObject& operator=(const StoredTaskObject&) = default;
    // What is left behind is another object, with a stamp of its own.
    StoredTaskObject(StoredTaskObject&& other) noexcept
        : Object(std::move(other))
        , stamp_(std::exchange(other.stamp_, nextStamp())) {}
    StoredTaskObject& operator=(StoredTaskObject&& other) noexcept {
        Object::operator=(std::move(other));
        stamp_ = std::exchange(other.stamp_, nextStamp());
        return *this;
    }

    const OrderedJSON* value(std::string_view key) const { return Object::value(key); }
    OrderedJSON* value(std::string_view key) {
        stamp_ = nextStamp();
        return Object::value(key);
    }
    void setValue(std::string_view key, std::optional<OrderedJSON> value) {
        stamp_ = nextStamp();
        Object::setValue(key, std::move(value));
    }
    void removeValue(std::string_view key) {
        stamp_ = nextStamp();
        Object::removeValue(key);
    }

    std::uint64_t stamp() const noexcept { return stamp_; }
    // Takes a new stamp: for a change made to `entries` in place.
    void changed() noexcept { stamp_ = nextStamp(); }

private:
    static std::uint64_t nextStamp() noexcept;

    std::uint64_t stamp_;
};

// One photo task of upload-state.json, kept as the very object read from the file (or built
// here) so that every key the command-line tool knows and this program does not survives in its
// place. Every accessor reads or sets one key of `raw`. The task knows where each key it reads
// lies in `raw` and its status already parsed, as of the object's stamp: the checks that run over
// the whole queue on every transfer event read a field without a search of the keys.
struct StoredUploadTask {
    StoredTaskObject raw;

    // A task from a value of the file: an object whose required keys hold the required types.
    static std::optional<StoredUploadTask> fromJSON(const OrderedJSON& value);
    // The same, taking the object over instead of copying it.
    static std::optional<StoredUploadTask> fromJSON(OrderedJSON&& value);

    // A new task, its keys in the order the command-line tool writes them.
    StoredUploadTask(std::string_view id, std::string_view batchId, std::string_view accountId,
                     std::string_view path, std::string_view canonicalPath, double mtimeMs,
                     std::string_view name, double size, UploadItemStatus status,
                     std::optional<std::string> error, std::string_view addedAt,
                     std::optional<std::string> finishedAt);

    // Texts read as empty and numbers as 0 when absent or of another type.
    std::string id() const { return std::string(text(Field::id)); }
    std::string batchId() const { return std::string(text(Field::batchId)); }
    std::string accountId() const { return std::string(text(Field::accountId)); }
    std::string path() const { return std::string(text(Field::path)); }
    std::string canonicalPath() const { return std::string(text(Field::canonicalPath)); }
    std::string name() const { return std::string(text(Field::name)); }
    std::string addedAt() const { return std::string(text(Field::addedAt)); }
    // The same without a copy; valid until the task changes.
    std::string_view idView() const { return text(Field::id); }
    std::string_view batchIdView() const { return text(Field::batchId); }
    std::string_view accountIdView() const { return text(Field::accountId); }
    std::string_view canonicalPathView() const { return text(Field::canonicalPath); }
    std::string_view nameView() const { return text(Field::name); }
    double mtimeMs() const { return number(Field::mtimeMs); }
    double size() const { return number(Field::size); }
    double progress() const { return number(Field::progress); }
    double transferredBytes() const { return number(Field::transferredBytes); }
    // An absent or unknown status reads as failed.
    UploadItemStatus status() const;
    std::optional<std::string> error() const { return optionalText(Field::error); }
    std::optional<std::string> capturedAt() const { return optionalText(Field::capturedAt); }
    std::optional<std::string> endpoint() const { return optionalText(Field::endpoint); }
    std::optional<std::string> finishedAt() const { return optionalText(Field::finishedAt); }
    // The number truncated toward zero; none when it is no number or beyond 64 bits.
    std::optional<std::int64_t> imageId() const;
    std::optional<UploadAcknowledgement> ack() const;
    // The text of a key without a copy, for the checks that run over the whole queue on every
    // transfer event; empty when absent or of another type. Valid until the task changes.
    std::string_view textView(std::string_view key) const;

    // An existing key keeps its place, a new one goes last, none removes the key.
    void setBatchId(std::string_view value) { set(Field::batchId, OrderedJSON(value)); }
    void setCanonicalPath(std::string_view value) { set(Field::canonicalPath, OrderedJSON(value)); }
    void setMtimeMs(double value) { set(Field::mtimeMs, value); }
    void setSize(double value) { set(Field::size, value); }
    void setProgress(double value) { set(Field::progress, value); }
    void setTransferredBytes(double value) { set(Field::transferredBytes, value); }
    void setStatus(UploadItemStatus value) { set(Field::status, OrderedJSON(rawValue(value))); }
    void setError(const std::optional<std::string>& value) { setText(Field::error, value); }
    void setCapturedAt(const std::optional<std::string>& value) { setText(Field::capturedAt, value); }
    void setEndpoint(const std::optional<std::string>& value) { setText(Field::endpoint, value); }
    void setFinishedAt(const std::optional<std::string>& value) { setText(Field::finishedAt, value); }
    void setImageId(std::optional<std::int64_t> value);
    void setAck(std::optional<UploadAcknowledgement> value);

    // Changes with every change of the task, and only then: what was derived from the task at one
    // revision holds while it reads the same.
    std::uint64_t revision() const noexcept { return raw.stamp(); }

    bool operator==(const StoredUploadTask& other) const { return raw == other.raw; }

private:
    // The keys read on the hot paths, in the order of `fieldKeys`.
    enum class Field : std::uint8_t {
        id,
        batchId,
        accountId,
        path,
        canonicalPath,
        name,
        addedAt,
        mtimeMs,
        size,
        progress,
        transferredBytes,
        status,
        error,
        capturedAt,
        endpoint,
        finishedAt,
        imageId,
        ack,
    };
    static constexpr std::size_t fieldCount = std::size_t(Field::ack) + 1;

    explicit StoredUploadTask(OrderedJSON::Object object)
        : raw(std::move(object)) {
        learnPlaces();
    }
    const OrderedJSON* field(Field key) const;
    std::string_view text(Field key) const;
    std::optional<std::string> optionalText(Field key) const;
    double number(Field key) const;
    void set(Field key, std::optional<OrderedJSON> value);
    void setText(Field key, const std::optional<std::string>& value);
    // Notes where each field's key lies in `raw` as it is now, and the status parsed.
    void learnPlaces();

    // The entry of each field in `raw`, or -1 when absent; current while `placesStamp_` is the
    // object's stamp, and never trusted (0) when a key outside ASCII might stand for one.
    std::array<std::int16_t, fieldCount> places_{};
    std::uint64_t placesStamp_ = 0;
    UploadItemStatus status_ = UploadItemStatus::failed;
};

} // namespace korvane
