#pragma once

#include "KorvaneHome/json/OrderedJSON.h"
#include "KorvaneHome/upload/UploadItemStatus.h"
#include "KorvaneHome/upload/UploadLedgerLine.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// One photo task of upload-state.json. A queue may hold a hundred thousand of them, so a task
// keeps the members this program knows typed, their texts in one buffer, and as JSON only the
// members it does not know (the command-line tool's own) or a known member holding a value of
// another type than its own. It remembers the order its members came in, so it writes back the
// very text it was read from: every member in its place, none added, none lost.
class StoredUploadTask {
public:
    // A task from a value of the file: an object whose required keys hold the required types.
    static std::optional<StoredUploadTask> fromJSON(const OrderedJSON& value);
    // The same, taking the object's members over instead of copying them.
    static std::optional<StoredUploadTask> fromJSON(OrderedJSON&& value);

    // A new task, its keys in the order the command-line tool writes them.
    StoredUploadTask(std::string_view id, std::string_view batchId, std::string_view accountId,
                     std::string_view path, std::string_view canonicalPath, double mtimeMs,
                     std::string_view name, double size, UploadItemStatus status,
                     std::optional<std::string> error, std::string_view addedAt,
                     std::optional<std::string> finishedAt);

    // A copy is the same revision: it holds the same members in the same places. What a move
    // leaves behind is a task without members, of a revision of its own.
    StoredUploadTask(const StoredUploadTask& other);
    StoredUploadTask& operator=(const StoredUploadTask& other);
    StoredUploadTask(StoredUploadTask&& other) noexcept;
    StoredUploadTask& operator=(StoredUploadTask&& other) noexcept;
    ~StoredUploadTask();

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
    std::string_view addedAtView() const { return text(Field::addedAt); }
    double mtimeMs() const { return number(Field::mtimeMs); }
    double size() const { return number(Field::size); }
    double progress() const { return number(Field::progress); }
    double transferredBytes() const { return number(Field::transferredBytes); }
    // An absent or unknown status reads as failed.
    UploadItemStatus status() const { return has(Field::status) ? status_ : UploadItemStatus::failed; }
    std::optional<std::string> error() const { return optionalText(Field::error); }
    std::optional<std::string> capturedAt() const { return optionalText(Field::capturedAt); }
    std::optional<std::string> endpoint() const { return optionalText(Field::endpoint); }
    std::optional<std::string> finishedAt() const { return optionalText(Field::finishedAt); }
    // The capture time without a copy, none when absent or of another type; valid until the task
    // changes.
    std::optional<std::string_view> capturedAtView() const;
    // The number truncated toward zero; none when it is no number or beyond 64 bits.
    std::optional<std::int64_t> imageId() const;
    std::optional<UploadAcknowledgement> ack() const;
    // The text of a key without a copy, for the checks that run over the whole queue on every
    // transfer event; empty when absent or of another type. Valid until the task changes.
    std::string_view textView(std::string_view key) const;

    // An existing key keeps its place, a new one goes last, none removes the key.
    void setBatchId(std::string_view value) { setText(Field::batchId, value); }
    void setCanonicalPath(std::string_view value) { setText(Field::canonicalPath, value); }
    void setMtimeMs(double value) { setNumber(Field::mtimeMs, value); }
    void setSize(double value) { setNumber(Field::size, value); }
    void setProgress(double value) { setNumber(Field::progress, value); }
    void setTransferredBytes(double value) { setNumber(Field::transferredBytes, value); }
    void setStatus(UploadItemStatus value);
    void setError(const std::optional<std::string>& value) { setOptionalText(Field::error, value); }
    void setCapturedAt(const std::optional<std::string>& value) { setOptionalText(Field::capturedAt, value); }
    void setEndpoint(const std::optional<std::string>& value) { setOptionalText(Field::endpoint, value); }
    void setFinishedAt(const std::optional<std::string>& value) { setOptionalText(Field::finishedAt, value); }
    void setImageId(std::optional<std::int64_t> value);
    void setAck(std::optional<UploadAcknowledgement> value);
    // Any member, of any value, as OrderedJSON::Object::setValue sets it: a known key holding a
    // value of another type than its own is kept as it is and reads as absent.
    void setMember(std::string_view key, std::optional<OrderedJSON> value);

    // The keys in their order.
    std::vector<std::string> keys() const;
    // The object as the file holds it.
    OrderedJSON::Object toJSON() const;
    // Appends the object's text as OrderedJSON::write does, without making the object first.
    void write(std::string& out, int indent, int depth) const;

    // Changes with every change of the task, and only then: what was derived from the task at one
    // revision holds while it reads the same.
    std::uint64_t revision() const noexcept { return stamp_; }

    // As their objects compare.
    bool operator==(const StoredUploadTask& other) const;

private:
    // The known keys, in the order of `fieldKeys`: the texts first, then the numbers, then the
    // status.
    enum class Field : std::uint8_t {
        id,
        batchId,
        accountId,
        path,
        canonicalPath,
        name,
        addedAt,
        error,
        capturedAt,
        endpoint,
        finishedAt,
        ack,
        mtimeMs,
        size,
        progress,
        transferredBytes,
        imageId,
        status,
    };
    static constexpr std::size_t textCount = std::size_t(Field::ack) + 1;
    static constexpr std::size_t numberCount = std::size_t(Field::imageId) - std::size_t(Field::mtimeMs) + 1;
    static constexpr std::size_t fieldCount = std::size_t(Field::status) + 1;
    // In the order of members, the place of a member kept as JSON.
    static constexpr std::uint8_t otherPlace = 0xFF;

    StoredUploadTask() noexcept;
    // Takes the members kept as JSON over from `owned` when it is the object.
    static std::optional<StoredUploadTask> fromObject(const OrderedJSON::Object& object,
                                                      OrderedJSON::Object* owned);
    bool passesRules() const;
    // Takes the order of the members and the texts of the text fields, in the order of Field, with
    // room for `room` bytes more.
    void assign(std::string_view order, std::array<std::string_view, textCount> texts, std::size_t room = 0);
    // A capture time's place and text, as a photo's metadata gives it: in UTC, to the microsecond
    // ("2024-05-01T10:00:00.000000Z").
    static constexpr std::size_t captureTimeRoom = 1 + 27;
    // What its landing then adds: the acknowledgement ("transfer", later "server"), the time it
    // finished ("2024-05-01T10:00:00.000Z") and the image id, a place and a text each.
    static constexpr std::size_t landingRoom = (1 + 8) + (1 + 24) + 1;

    bool has(Field key) const noexcept { return (present_ >> unsigned(key)) & 1u; }
    std::string_view text(Field key) const;
    // The field's text as held, present or not.
    std::string_view heldText(Field key) const;
    std::optional<std::string> optionalText(Field key) const;
    double number(Field key) const;
    void setText(Field key, std::string_view value);
    void setOptionalText(Field key, const std::optional<std::string>& value);
    void setNumber(Field key, double value);
    // Takes the value typed when it is of the key's type, else as JSON in the key's place.
    void setField(Field key, std::optional<OrderedJSON> value);
    // Where the field's member lies in the order, as typed or as JSON; -1 when absent.
    std::ptrdiff_t placeOf(Field key) const;
    // Where the member of others_ at `index` lies in the order.
    std::size_t placeOfOther(std::size_t index) const;
    // How many members before `place` are kept as JSON.
    std::size_t othersBefore(std::size_t place) const;
    // The member kept as JSON under the key, by the equivalence of OrderedJSON's keys; -1 when none.
    std::ptrdiff_t otherIndexOf(std::string_view key) const;
    // Puts a typed field at `place` in the order, or last when `place` is -1.
    void placeTyped(Field key, std::ptrdiff_t place);
    void insertPlace(std::uint8_t code);
    void removePlace(std::size_t place);
    void makeRoom(std::size_t more);
    // Every change of a text goes through here: a text read off the path takes one of its own
    // before the path changes, and stops being read off it once changed itself.
    void replaceText(Field key, std::string_view value);
    void storeText(Field key, std::string_view value);
    // Whether the text may be read off the path, and what it reads as then.
    static bool derivesFromPath(Field key) noexcept {
        return key == Field::canonicalPath || key == Field::name;
    }
    static std::string_view derivedText(Field key, std::string_view path) noexcept;
    bool derived(Field key) const noexcept { return derived_ & (1u << unsigned(key == Field::name)); }
    void removeOther(std::size_t index);
    void changed() noexcept;
    std::string_view orderView() const noexcept { return std::string_view(data_).substr(0, orderCount_); }

    // The order of the members, one byte each (a Field, or otherPlace for the next of others_),
    // then the texts of the text fields in the order of Field, absent ones empty.
    std::string data_;
    // Where each text field's text ends, from the start of the texts.
    std::array<std::uint32_t, textCount> textEnds_{};
    std::array<double, numberCount> numbers_{};
    // The members kept as JSON, in their order; none when there are none.
    std::unique_ptr<OrderedJSON::Object> others_;
    std::uint64_t stamp_;
    std::uint32_t orderCount_ = 0;
    // One bit per Field present typed.
    std::uint32_t present_ = 0;
    UploadItemStatus status_ = UploadItemStatus::failed;
    // The canonical path (bit 0) and the name (bit 1) read off the path instead of held: nearly
    // every photo's canonical path is its path and its name the path's last part, and a queue of
    // 100,000 photos held each of them again, about a fifth of its texts.
    std::uint8_t derived_ = 0;
};

} // namespace korvane
