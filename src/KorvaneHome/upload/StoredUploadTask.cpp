/*
 * Holds one task of the photo queue as a compact record. `data_` begins with one byte per member,
 * in the order the members are written, and the texts follow end to end; numbers and the status
 * lie beside it, and members of other keys or types stay as JSON in `others_`. `fromJSON` goes
 * through `fromObject` to `assign`, which lays this out, while the setters edit it in place.
 * Throughout, the nth `otherPlace` byte belongs to the nth entry of `others_`, so both must change
 * together. A change also takes a new stamp, since StoredTaskTexts copies a kept text whenever the
 * revision matches.
 */
#include "KorvaneHome/upload/StoredUploadTask.h"

#include "Text/Text.h"

#include <atomic>
#include <cmath>
#include <limits>

namespace korvane {

namespace {

// The keys of StoredUploadTask::Field, in its order.
constexpr std::array<std::string_view, 18> fieldKeys = {
    "id",       "batchId",          "accountId", "path",       "canonicalPath", "name",    "addedAt",
    "error",    "capturedAt",       "endpoint",  "finishedAt", "ack",           "mtimeMs", "size",
    "progress", "transferredBytes", "imageId",   "status",
};

// The last stamp given out, shared by the tasks of the whole process.
std::atomic<std::uint64_t> stamps{0};

// Relaxed order is enough: the atomic add alone makes each number unique, and no other memory is
// published through it. The first stamp is 1.
std::uint64_t nextStamp() noexcept {
    return stamps.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The field a key names, by its bytes alone. That is also the equivalence of OrderedJSON's keys
// here: another text is canonically equivalent to an ASCII text only through a character that
// decomposes to an ASCII one on its own, and those three stand for 'K', ';' and '`', which no
// field's key holds.
std::ptrdiff_t fieldOf(std::string_view key) {
    for (std::size_t f = 0; f < fieldKeys.size(); ++f) {
        if (fieldKeys[f] == key) {
            return std::ptrdiff_t(f);
        }
    }
    return -1;
}

// Gives nothing for a value that is not a string or whose text `fromRawValue` does not take;
// `fromObject` and `setField` then keep the value as JSON instead of as a status.
std::optional<UploadItemStatus> statusIn(const OrderedJSON& value) {
    const std::string* text = value.stringValue();
    return text ? fromRawValue<UploadItemStatus>(*text) : std::nullopt;
}

// The line break and indent before a member at `depth`; nothing in compact text.
std::string_view lineStart(int indent, int depth, std::string& deeper) {
    // One static line break with a run of spaces serves the usual depths without an allocation:
    // indent 2 at depth 3 is the first 7 characters, the break and 6 spaces.
    static constexpr std::string_view ready =
        "\n                                                                               ";
    if (indent <= 0) {
        return {};
    }
    const std::size_t spaces = std::size_t(indent) * std::size_t(depth);
    if (spaces < ready.size()) {
        return ready.substr(0, spaces + 1);
    }
    // Deeper than the static run reaches, the text is built in the caller's string, which must
    // outlive the returned view.
    deeper = "\n" + std::string(spaces, ' ');
    return deeper;
}

} // namespace

// Even an empty task has a stamp of its own, so it never shares one with a task of other content.
StoredUploadTask::StoredUploadTask() noexcept
    : stamp_(nextStamp()) {}

// The copy keeps the stamp, as it has the same content: a text kept for the one serves the other.
// Only `others_` needs a deep copy, being owned through a pointer.
StoredUploadTask::StoredUploadTask(const StoredUploadTask& other)
    : data_(other.data_)
    , textEnds_(other.textEnds_)
    , numbers_(other.numbers_)
    , others_(other.others_ ? std::make_unique<OrderedJSON::Object>(*other.others_) : nullptr)
    , stamp_(other.stamp_)
    , orderCount_(other.orderCount_)
    , present_(other.present_)
    , status_(other.status_)
    , derived_(other.derived_) {}

StoredUploadTask& StoredUploadTask::operator=(const StoredUploadTask& other) {
    // The copy is made in full before this task is touched, so an allocation that throws leaves it
    // as it was.
    if (this != &other) {
        *this = StoredUploadTask(other);
    }
    return *this;
}

// The content takes its stamp along, and the emptied source gets a fresh one, because the old
// stamp must go on naming the old content.
StoredUploadTask::StoredUploadTask(StoredUploadTask&& other) noexcept
    : data_(std::move(other.data_))
    , textEnds_(other.textEnds_)
    , numbers_(other.numbers_)
    , others_(std::move(other.others_))
    , stamp_(std::exchange(other.stamp_, nextStamp()))
    , orderCount_(std::exchange(other.orderCount_, 0))
    , present_(std::exchange(other.present_, 0))
    , status_(other.status_)
    , derived_(std::exchange(other.derived_, 0)) {
    // A moved-from string may hold anything, while `orderCount_` is 0 now: cleared, the source is
    // a consistent task without members that can be used again.
    other.data_.clear();
    other.textEnds_.fill(0);
}

StoredUploadTask& StoredUploadTask::operator=(StoredUploadTask&& other) noexcept {
    // Moving onto itself would otherwise zero the counts and clear the texts it has just taken.
    if (this == &other) {
        return *this;
    }
    data_ = std::move(other.data_);
    textEnds_ = other.textEnds_;
    numbers_ = other.numbers_;
    others_ = std::move(other.others_);
    stamp_ = std::exchange(other.stamp_, nextStamp());
    orderCount_ = std::exchange(other.orderCount_, 0);
    present_ = std::exchange(other.present_, 0);
    status_ = other.status_;
    derived_ = std::exchange(other.derived_, 0);
    other.data_.clear();
    other.textEnds_.fill(0);
    return *this;
}

StoredUploadTask::~StoredUploadTask() = default;

// Sorts each member into a typed slot or `others_`, then packs the result. `owned`, when given, is
// the same object as `object`, and the entries kept as JSON are moved out of it instead of copied.
std::optional<StoredUploadTask> StoredUploadTask::fromObject(const OrderedJSON::Object& object,
                                                             OrderedJSON::Object* owned) {
    StoredUploadTask task;
    std::array<std::string_view, textCount> texts{};
    std::string order;
    order.reserve(object.entries.size());
    std::size_t textSize = 0;
    for (std::size_t i = 0; i < object.entries.size(); ++i) {
        const auto& entry = object.entries[i];
        const std::ptrdiff_t found = fieldOf(entry.key);
        bool typed = false;
        // Only the first well-typed member under a key takes the slot. With "size": 5 followed by
        // "size": 6, the 5 is the number and the 6 goes to `others_`, so both are written back in
        // their places.
        if (found >= 0 && !task.has(Field(found))) {
            const auto f = std::size_t(found);
            if (f < textCount) {
                if (const std::string* text = entry.value.stringValue()) {
                    // Only a view: it holds until `assign` copies it, because an entry that was
                    // typed is never moved out below.
                    texts[f] = *text;
                    textSize += text->size();
                    typed = true;
                }
            } else if (f < textCount + numberCount) {
                if (const auto number = entry.value.numberValue()) {
                    task.numbers_[f - textCount] = *number;
                    typed = true;
                }
            } else if (const auto status = statusIn(entry.value)) {
                task.status_ = *status;
                typed = true;
            }
        }
        if (typed) {
            // The bit is set at once, as the `has` test above relies on it for a later member
            // under the same key.
            task.present_ |= 1u << unsigned(found);
            order.push_back(char(found));
            continue;
        }
        // Unknown keys, values of another type and repeated keys all end up here. The byte marks
        // where the member stood, and its entry is appended in the same order.
        order.push_back(char(otherPlace));
        if (!task.others_) {
            task.others_ = std::make_unique<OrderedJSON::Object>();
        }
        if (owned) {
            task.others_->entries.push_back(std::move(owned->entries[i]));
        } else {
            task.others_->entries.push_back(entry);
        }
    }
    // `orderCount_` and `textEnds_` are 32 bits wide, and larger sizes would wrap when `assign`
    // narrows them.
    if (order.size() > std::numeric_limits<std::uint32_t>::max() ||
        textSize > std::numeric_limits<std::uint32_t>::max()) {
        return std::nullopt;
    }
    task.assign(order, texts);
    if (!task.passesRules()) {
        return std::nullopt;
    }
    return task;
}

// Asks for the typed slots only, so a required key whose value has the wrong type counts as
// missing.
bool StoredUploadTask::passesRules() const {
    for (Field key : {Field::id, Field::batchId, Field::name, Field::accountId, Field::canonicalPath,
                      Field::path, Field::addedAt, Field::status, Field::size, Field::progress,
                      Field::transferredBytes, Field::mtimeMs}) {
        if (!has(key)) {
            return false;
        }
    }
    // The capture time may be absent, but not present as something other than text: "capturedAt":
    // null turns the task down, while "error": null is merely kept as JSON.
    return has(Field::capturedAt) || otherIndexOf("capturedAt") < 0;
}

std::optional<StoredUploadTask> StoredUploadTask::fromJSON(const OrderedJSON& value) {
    const OrderedJSON::Object* object = value.objectValue();
    if (!object) {
        return std::nullopt;
    }
    return fromObject(*object, nullptr);
}

// Moves the untyped members out of the value. An object is left without entries even when its task
// is turned down, so the caller can't look into it afterwards.
std::optional<StoredUploadTask> StoredUploadTask::fromJSON(OrderedJSON&& value) {
    OrderedJSON::Object* object = value.objectValue();
    if (!object) {
        return std::nullopt;
    }
    auto task = fromObject(*object, object);
    // What was taken over is left behind empty; the rest goes now, not with the whole document.
    object->entries = {};
    return task;
}

StoredUploadTask::StoredUploadTask(std::string_view id, std::string_view batchId, std::string_view accountId,
                                   std::string_view path, std::string_view canonicalPath, double mtimeMs,
                                   std::string_view name, double size, UploadItemStatus status,
                                   std::optional<std::string> error, std::string_view addedAt,
                                   std::optional<std::string> finishedAt)
    : StoredUploadTask() {
    // The sequence here is the order of the members in the file. `progress` and `transferredBytes`
    // are listed without an argument of their own and keep what the default constructor left in
    // `numbers_`.
    std::string order = {char(Field::id),
                         char(Field::batchId),
                         char(Field::accountId),
                         char(Field::path),
                         char(Field::canonicalPath),
                         char(Field::mtimeMs),
                         char(Field::name),
                         char(Field::size),
                         char(Field::status),
                         char(Field::progress),
                         char(Field::transferredBytes)};
    if (error) {
        order.push_back(char(Field::error));
    }
    order.push_back(char(Field::addedAt));
    if (finishedAt) {
        order.push_back(char(Field::finishedAt));
    }
    std::array<std::string_view, textCount> texts{};
    texts[std::size_t(Field::id)] = id;
    texts[std::size_t(Field::batchId)] = batchId;
    texts[std::size_t(Field::accountId)] = accountId;
    texts[std::size_t(Field::path)] = path;
    texts[std::size_t(Field::canonicalPath)] = canonicalPath;
    texts[std::size_t(Field::name)] = name;
    texts[std::size_t(Field::addedAt)] = addedAt;
    if (error) {
        texts[std::size_t(Field::error)] = *error;
    }
    if (finishedAt) {
        texts[std::size_t(Field::finishedAt)] = *finishedAt;
    }
    // Has to come before `assign`, which asks `has` for the path and the texts read off it.
    for (char code : order) {
        present_ |= 1u << unsigned(code);
    }
    numbers_[std::size_t(Field::mtimeMs) - textCount] = mtimeMs;
    numbers_[std::size_t(Field::size) - textCount] = size;
    status_ = status;
    // A photo about to be sent is given its capture time by its review, and what its landing
    // records as it lands: their places and texts find room made now, with the rest. Grown at
    // each step instead, every task of a batch moved three times more, each time into a block
    // among the short-lived ones of the transfer, and what a finished batch keeps lay scattered
    // over pages the allocator could not give back.
    assign(order, texts, status == UploadItemStatus::ready ? captureTimeRoom + landingRoom : 0);
}

// Rebuilds `data_` from the order bytes and the texts, with `room` spare bytes reserved for later
// members. `present_` must be set already. A canonical path or name that can be read off the path
// is not stored: for "/p/a.jpg", an equal canonical path and the name "a.jpg" are both dropped.
void StoredUploadTask::assign(std::string_view order, std::array<std::string_view, textCount> texts,
                              std::size_t room) {
    derived_ = 0;
    if (has(Field::path)) {
        for (const Field key : {Field::canonicalPath, Field::name}) {
            auto& text = texts[std::size_t(key)];
            if (has(key) && !text.empty() && text == derivedText(key, texts[std::size_t(Field::path)])) {
                // Bit 0 stands for the canonical path and bit 1 for the name, so both dropped
                // gives 3.
                derived_ |= std::uint8_t(1u << unsigned(key == Field::name));
                text = {};
            }
        }
    }
    std::size_t textSize = 0;
    for (const auto text : texts) {
        textSize += text.size();
    }
    std::string data;
    data.reserve(order.size() + textSize + room);
    data += order;
    std::uint32_t end = 0;
    // Each end counts from the first text, not from the start of `data_`. An absent text has no
    // length and repeats the end before it: "7", "b1" and an absent third give 1, 3, 3.
    for (std::size_t f = 0; f < textCount; ++f) {
        data += texts[f];
        end += std::uint32_t(texts[f].size());
        textEnds_[f] = end;
    }
    data_ = std::move(data);
    orderCount_ = std::uint32_t(order.size());
}

void StoredUploadTask::changed() noexcept {
    stamp_ = nextStamp();
}

// The canonical path reads as the path itself, the name as what follows its last slash, or as the
// whole path when there is none.
std::string_view StoredUploadTask::derivedText(Field key, std::string_view path) noexcept {
    if (key != Field::name) {
        return path;
    }
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The text as callers should see it, with a derived one read off the path. The view points into
// `data_` and holds only until the task changes.
std::string_view StoredUploadTask::text(Field key) const {
    if (!has(key)) {
        return {};
    }
    if (derivesFromPath(key) && derived(key)) {
        return derivedText(key, heldText(Field::path));
    }
    return heldText(key);
}

// The bytes actually stored, which are empty for a derived text; `text` is the one that resolves
// it. Adding `orderCount_` steps over the order bytes.
std::string_view StoredUploadTask::heldText(Field key) const {
    const auto f = std::size_t(key);
    const std::uint32_t start = f == 0 ? 0 : textEnds_[f - 1];
    return std::string_view(data_).substr(orderCount_ + start, textEnds_[f] - start);
}

std::optional<std::string> StoredUploadTask::optionalText(Field key) const {
    return has(key) ? std::optional<std::string>(text(key)) : std::nullopt;
}

// An absent number reads as 0; the slot itself may hold an old value, since removal clears only
// the bit in `present_`.
double StoredUploadTask::number(Field key) const {
    return has(key) ? numbers_[std::size_t(key) - textCount] : 0;
}

// Unlike `text`, it tells an absent capture time from an empty one.
std::optional<std::string_view> StoredUploadTask::capturedAtView() const {
    return has(Field::capturedAt) ? std::optional<std::string_view>(text(Field::capturedAt)) : std::nullopt;
}

// Reads a member by its key, typed or kept as JSON. A number gives an empty view, just as an
// absent member does, so the result can't tell the two apart.
std::string_view StoredUploadTask::textView(std::string_view key) const {
    const std::ptrdiff_t f = fieldOf(key);
    if (f >= 0 && has(Field(f))) {
        if (std::size_t(f) < textCount) {
            return text(Field(f));
        }
        if (Field(f) == Field::status) {
            return rawValue(status_);
        }
        return {};
    }
    const std::ptrdiff_t index = otherIndexOf(key);
    const std::string* text = index < 0 ? nullptr : others_->entries[std::size_t(index)].value.stringValue();
    return text ? std::string_view(*text) : std::string_view();
}

std::optional<std::int64_t> StoredUploadTask::imageId() const {
    if (!has(Field::imageId)) {
        return std::nullopt;
    }
    const double number = numbers_[std::size_t(Field::imageId) - textCount];
    // Both ends of the signed 64-bit range are powers of two, exact as doubles; NaN fails both.
    if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0)) {
        return std::nullopt;
    }
    // The range is checked first because casting a double outside it is undefined. A fraction is
    // cut towards zero: 12.9 gives 12.
    return static_cast<std::int64_t>(std::trunc(number));
}

std::optional<UploadAcknowledgement> StoredUploadTask::ack() const {
    return has(Field::ack) ? fromRawValue<UploadAcknowledgement>(text(Field::ack)) : std::nullopt;
}

// Lets the object's own lookup decide which entry a key means, then finds that entry's index by
// its address, so the two can't disagree on repeated or equivalent keys.
std::ptrdiff_t StoredUploadTask::otherIndexOf(std::string_view key) const {
    if (!others_) {
        return -1;
    }
    const OrderedJSON* value = others_->value(key);
    if (!value) {
        return -1;
    }
    for (std::size_t i = 0; i < others_->entries.size(); ++i) {
        if (&others_->entries[i].value == value) {
            return std::ptrdiff_t(i);
        }
    }
    return -1;
}

// The index counts down at `otherPlace` bytes alone: with such bytes at places 1 and 3, index 1
// gives 3.
std::size_t StoredUploadTask::placeOfOther(std::size_t index) const {
    const std::string_view order = orderView();
    for (std::size_t place = 0; place < order.size(); ++place) {
        if (std::uint8_t(order[place]) == otherPlace && index-- == 0) {
            return place;
        }
    }
    return order.size();
}

// The inverse of `placeOfOther`: the index in `others_` that a member standing at `place` has or
// would take.
std::size_t StoredUploadTask::othersBefore(std::size_t place) const {
    std::size_t count = 0;
    for (char code : orderView().substr(0, place)) {
        count += std::uint8_t(code) == otherPlace;
    }
    return count;
}

// Where the key stands in the order, whether typed or kept as JSON, or -1. A typed member is
// looked for first and its code occurs once at most, so the first match is the one.
std::ptrdiff_t StoredUploadTask::placeOf(Field key) const {
    if (has(key)) {
        const auto place = orderView().find(char(key));
        return place == std::string_view::npos ? -1 : std::ptrdiff_t(place);
    }
    const std::ptrdiff_t index = otherIndexOf(fieldKeys[std::size_t(key)]);
    return index < 0 ? -1 : std::ptrdiff_t(placeOfOther(std::size_t(index)));
}

// May move `data_` to another block, after which views taken from `text` or `heldText` no longer
// hold.
void StoredUploadTask::makeRoom(std::size_t more) {
    // Grown to size, not doubled: a queue of many tasks each a few bytes longer after a change
    // would otherwise hold up to twice its texts.
    if (data_.size() + more <= data_.capacity()) {
        return;
    }
    std::string grown;
    grown.reserve(data_.size() + more);
    grown += data_;
    data_.swap(grown);
}

// Adds a member last in the order. The texts shift by one byte, yet `textEnds_` stays right
// because it counts from `orderCount_`. The caller adds the matching bit in `present_` or entry in
// `others_`.
void StoredUploadTask::insertPlace(std::uint8_t code) {
    makeRoom(1);
    data_.insert(orderCount_, 1, char(code));
    ++orderCount_;
}

// Reuses the place of a member already there, so that a change of its type does not move it in the
// file.
void StoredUploadTask::placeTyped(Field key, std::ptrdiff_t place) {
    if (place >= 0) {
        data_[std::size_t(place)] = char(key);
        return;
    }
    insertPlace(std::uint8_t(key));
}

void StoredUploadTask::removePlace(std::size_t place) {
    data_.erase(place, 1);
    --orderCount_;
}

// Stores a text while keeping the derived ones true. When the path changes, a name or canonical
// path read off it is first written out from the old path: going from "/p/a.jpg" to "/q/b.jpg"
// leaves the name "a.jpg".
void StoredUploadTask::replaceText(Field key, std::string_view value) {
    if (key == Field::path && derived_ != 0) {
        // A copy, as storing the first derived text may move the block the old path lies in.
        const std::string path(heldText(Field::path));
        for (const Field read : {Field::canonicalPath, Field::name}) {
            if (derived(read)) {
                derived_ &= std::uint8_t(~(1u << unsigned(read == Field::name)));
                if (has(read)) {
                    storeText(read, derivedText(read, path));
                }
            }
        }
    } else if (derivesFromPath(key) && derived(key)) {
        // Set to what it reads as already (it may be a view of the path itself): still read off it.
        if (has(key) && value == text(key)) {
            return;
        }
        // The text now differs from what the path gives, so it must be held on its own from here
        // on.
        derived_ &= std::uint8_t(~(1u << unsigned(key == Field::name)));
    }
    storeText(key, value);
}

// Replaces the bytes of one text and shifts the end of it and of every text after it. It knows
// nothing of derived texts; `replaceText` settles those first.
void StoredUploadTask::storeText(Field key, std::string_view value) {
    const auto f = std::size_t(key);
    const std::uint32_t start = f == 0 ? 0 : textEnds_[f - 1];
    const std::uint32_t length = textEnds_[f] - start;
    if (value.size() > length) {
        makeRoom(value.size() - length);
    }
    data_.replace(orderCount_ + start, length, value);
    // Unsigned on purpose: a text going from 5 bytes to 3 gives 2^32 - 2, and adding that wraps
    // each end round to 2 less.
    const auto grown = std::uint32_t(value.size()) - length;
    for (std::size_t i = f; i < textCount; ++i) {
        textEnds_[i] += grown;
    }
}

// Drops the object with its last entry, so `others_` is null exactly when the order has no
// `otherPlace` byte; `operator==` relies on this.
void StoredUploadTask::removeOther(std::size_t index) {
    others_->entries.erase(others_->entries.begin() + std::ptrdiff_t(index));
    if (others_->entries.empty()) {
        others_.reset();
    }
}

void StoredUploadTask::setText(Field key, std::string_view value) {
    if (has(key)) {
        // An unchanged value takes a new stamp too, which costs no more than writing the task's
        // text afresh.
        changed();
        replaceText(key, value);
        return;
    }
    // A member of another type under the key takes the text in its place.
    if (placeOf(key) >= 0) {
        return setField(key, OrderedJSON(value));
    }
    // A new member goes last. Its place and its text are made room for at once, with no JSON
    // value made on the way: a review gives every task of a large add its capture time.
    changed();
    makeRoom(1 + value.size());
    insertPlace(std::uint8_t(key));
    present_ |= 1u << unsigned(key);
    replaceText(key, value);
}

void StoredUploadTask::setOptionalText(Field key, const std::optional<std::string>& value) {
    if (value) {
        setText(key, *value);
    } else {
        setField(key, std::nullopt);
    }
}

// Only a number already typed can be set in its slot; otherwise `setField` has to find or make its
// place in the order.
void StoredUploadTask::setNumber(Field key, double value) {
    if (!has(key)) {
        return setField(key, value);
    }
    changed();
    numbers_[std::size_t(key) - textCount] = value;
}

void StoredUploadTask::setStatus(UploadItemStatus value) {
    if (!has(Field::status)) {
        return setField(Field::status, OrderedJSON(rawValue(value)));
    }
    changed();
    status_ = value;
}

void StoredUploadTask::setImageId(std::optional<std::int64_t> value) {
    if (value) {
        setNumber(Field::imageId, double(*value));
    } else {
        setField(Field::imageId, std::nullopt);
    }
}

void StoredUploadTask::setAck(std::optional<UploadAcknowledgement> value) {
    if (value) {
        setText(Field::ack, rawValue(*value));
    } else {
        setField(Field::ack, std::nullopt);
    }
}

// Sets, retypes or removes a member under a known key, moving it between its typed slot and
// `others_` as the value demands. An existing member keeps its place: where "error": null stood,
// the text "timeout" takes over the same byte and the JSON entry goes. Without a value the member
// is removed.
void StoredUploadTask::setField(Field key, std::optional<OrderedJSON> value) {
    changed();
    const auto f = std::size_t(key);
    const std::uint32_t bit = 1u << unsigned(key);
    // Stays valid through `clearTyped`, which alters only bytes behind the order.
    const std::ptrdiff_t place = placeOf(key);
    const bool typed = has(key);
    const auto clearTyped = [&] {
        // Cleared before the text, so that `replaceText` sees an absent member and drops its
        // derived mark instead of comparing it with the empty value.
        present_ &= ~bit;
        if (f < textCount) {
            replaceText(key, {});
        }
    };
    if (!value) {
        if (place < 0) {
            return;
        }
        if (typed) {
            clearTyped();
        } else {
            removeOther(std::size_t(otherIndexOf(fieldKeys[f])));
        }
        removePlace(std::size_t(place));
        return;
    }
    const std::string* text = value->stringValue();
    const auto number = value->numberValue();
    const auto status = statusIn(*value);
    const bool fits = f < textCount                 ? text != nullptr
                      : f < textCount + numberCount ? number.has_value()
                                                    : status.has_value();
    if (fits) {
        // The entry goes together with its `otherPlace` byte, which `placeTyped` overwrites next;
        // an entry left over would shift every later one onto the wrong place.
        if (!typed && place >= 0) {
            removeOther(std::size_t(otherIndexOf(fieldKeys[f])));
        }
        placeTyped(key, place);
        present_ |= bit;
        if (f < textCount) {
            replaceText(key, *text);
        } else if (f < textCount + numberCount) {
            numbers_[f - textCount] = *number;
        } else {
            status_ = *status;
        }
        return;
    }
    if (!others_) {
        others_ = std::make_unique<OrderedJSON::Object>();
    }
    // The value doesn't fit the slot, so the member turns into JSON where it stands and its entry
    // goes in among the others by position. In the order id, other, path, other, a retyped path
    // becomes entry 1, between the two.
    if (typed) {
        clearTyped();
        data_[std::size_t(place)] = char(otherPlace);
        const auto at = others_->entries.begin() + std::ptrdiff_t(othersBefore(std::size_t(place)));
        others_->entries.insert(at, {std::string(fieldKeys[f]), std::move(*value)});
    } else if (place >= 0) {
        others_->entries[std::size_t(otherIndexOf(fieldKeys[f]))].value = std::move(*value);
    } else {
        insertPlace(otherPlace);
        others_->entries.push_back({std::string(fieldKeys[f]), std::move(*value)});
    }
}

// Known keys go through `setField`, so a fitting value lands in its typed slot. Any other key
// replaces the entry it finds, or is added last.
void StoredUploadTask::setMember(std::string_view key, std::optional<OrderedJSON> value) {
    if (const std::ptrdiff_t f = fieldOf(key); f >= 0) {
        return setField(Field(f), std::move(value));
    }
    changed();
    const std::ptrdiff_t index = otherIndexOf(key);
    if (!value) {
        if (index >= 0) {
            // The byte and the entry are removed as a pair, keeping the rest of `others_` in step
            // with the order.
            removePlace(placeOfOther(std::size_t(index)));
            removeOther(std::size_t(index));
        }
        return;
    }
    if (index >= 0) {
        others_->entries[std::size_t(index)].value = std::move(*value);
        return;
    }
    if (!others_) {
        others_ = std::make_unique<OrderedJSON::Object>();
    }
    insertPlace(otherPlace);
    others_->entries.push_back({std::string(key), std::move(*value)});
}

std::vector<std::string> StoredUploadTask::keys() const {
    std::vector<std::string> keys;
    keys.reserve(orderCount_);
    // Advances at each `otherPlace` byte, which pairs the entries with their places; `toJSON` and
    // `write` walk the order the same way.
    std::size_t other = 0;
    for (char code : orderView()) {
        keys.emplace_back(std::uint8_t(code) == otherPlace ? std::string_view(others_->entries[other++].key)
                                                           : fieldKeys[std::uint8_t(code)]);
    }
    return keys;
}

OrderedJSON::Object StoredUploadTask::toJSON() const {
    OrderedJSON::Object object;
    object.entries.reserve(orderCount_);
    std::size_t other = 0;
    for (char code : orderView()) {
        if (std::uint8_t(code) == otherPlace) {
            object.entries.push_back(others_->entries[other++]);
            continue;
        }
        const auto f = std::size_t(std::uint8_t(code));
        OrderedJSON value = f < textCount                 ? OrderedJSON(text(Field(f)))
                            : f < textCount + numberCount ? OrderedJSON(numbers_[f - textCount])
                                                          : OrderedJSON(rawValue(status_));
        object.entries.push_back({std::string(fieldKeys[f]), std::move(value)});
    }
    return object;
}

// Appends the text straight from the packed form, without making a JSON object on the way. It has
// to match what `OrderedJSON::write` gives for `toJSON()`, as tasks are written either way.
// `depth` is the level of the braces, with members one deeper: indent 2 at depth 2 puts members
// after 6 spaces and the closing brace after 4.
void StoredUploadTask::write(std::string& out, int indent, int depth) const {
    if (orderCount_ == 0) {
        out += "{}";
        return;
    }
    // A key that may be an array index is written before the others, as JSON.stringify orders
    // an object's own keys: the writer of objects knows which.
    if (others_) {
        for (const auto& entry : others_->entries) {
            if (!entry.key.empty() && entry.key.front() >= '0' && entry.key.front() <= '9') {
                // The first digit alone decides, so a key such as "2x" takes this slower way too
                // and leaves the ordering to the object writer.
                OrderedJSON::write(out, indent, depth, toJSON());
                return;
            }
        }
    }
    std::string deeper;
    const std::string_view memberStart = lineStart(indent, depth + 1, deeper);
    const std::string_view colon = indent > 0 ? std::string_view(": ") : std::string_view(":");
    out.push_back('{');
    std::size_t other = 0;
    bool first = true;
    for (char code : orderView()) {
        if (!first) {
            out.push_back(',');
        }
        first = false;
        out += memberStart;
        if (std::uint8_t(code) == otherPlace) {
            const auto& entry = others_->entries[other++];
            OrderedJSON::writeString(entry.key, out);
            out += colon;
            OrderedJSON::write(out, indent, depth + 1, entry.value);
            continue;
        }
        // The fields' keys are plain ASCII: nothing in them is escaped.
        const auto f = std::size_t(std::uint8_t(code));
        out.push_back('"');
        out += fieldKeys[f];
        out.push_back('"');
        out += colon;
        if (f < textCount) {
            OrderedJSON::writeString(text(Field(f)), out);
        } else if (f < textCount + numberCount) {
            out += OrderedJSON::formatNumber(numbers_[f - textCount]);
        } else {
            OrderedJSON::writeString(rawValue(status_), out);
        }
    }
    std::string outer;
    out += lineStart(indent, depth, outer);
    out.push_back('}');
}

// Compares content and member order, not the stamp: two tasks read apart can be equal.
bool StoredUploadTask::operator==(const StoredUploadTask& other) const {
    if (present_ != other.present_ || orderView() != other.orderView()) {
        return false;
    }
    if (has(Field::status) && status_ != other.status_) {
        return false;
    }
    for (std::size_t i = 0; i < numberCount; ++i) {
        // Slots of absent numbers may hold old values and are left out.
        if (has(Field(textCount + i)) && numbers_[i] != other.numbers_[i]) {
            return false;
        }
    }
    for (std::size_t f = 0; f < textCount; ++f) {
        // Goes through `text`, so a name read off the path equals the same name held on its own.
        // Texts differing only in Unicode composition count as equal, and the cheap byte
        // comparison comes first.
        const std::string_view a = text(Field(f));
        const std::string_view b = other.text(Field(f));
        if (a != b && !Text::canonicallyEqual(a, b)) {
            return false;
        }
    }
    // The same order holds as many members kept as JSON on both sides.
    return !others_ || *others_ == *other.others_;
}

} // namespace korvane
