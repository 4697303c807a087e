/*
 * Keeps batch labels in memory under one lock, passes changes to a debounced JSON writer, and
 * groups upload items into earlier uploads by those labels. load fills the state from the file;
 * record and remove change it under the lock and schedule a save of the whole state, and prune
 * deletes through remove. The order list and the entries map must hold the same ids, because the
 * code walks the list and looks each id up with at, which throws when one is missing.
 * earlierUploads stands outside the class and reads the store through label alone.
 */
#include "KorvaneTransfer/history/UploadLabelsStore.h"

#include "KorvaneCore/json/ISO8601Date.h"
#include "KorvaneTransfer/history/UploadLabelWording.h"
#include "KorvaneTransfer/history/UploadStoreFile.h"

#include <algorithm>
#include <chrono>

namespace korvane {

namespace {

constexpr double kThirtyDaysMilliseconds = 2'592'000'000.0;

// Gives sameLabel one text to compare. Absent sources and an empty list both give an empty text.
// The NUL between parts keeps boundaries visible, so the lists ab, c and a, bc differ, which plain
// joining would make equal.
std::string joinedSources(const std::optional<std::vector<std::string>>& sources) {
    std::string joined;
    if (!sources) {
        return joined;
    }
    for (std::size_t i = 0; i < sources->size(); ++i) {
        if (i > 0) {
            joined += '\0';
        }
        joined += (*sources)[i];
    }
    return joined;
}

const std::string* stringMember(const OrderedJSON& json, std::string_view key) {
    const OrderedJSON* value = json.member(key);
    return value ? value->stringValue() : nullptr;
}

} // namespace

bool UploadLabel::sameLabel(const UploadLabel& other) const {
    return groupId == other.groupId && label == other.label && source == other.source &&
           startedAt == other.startedAt && accountId == other.accountId &&
           joinedSources(sources) == joinedSources(other.sources);
}

OrderedJSON::Object UploadLabel::json() const {
    OrderedJSON::Object object{{"groupId", groupId},
                               {"label", label},
                               {"source", std::string(rawValue(source))},
                               {"startedAt", startedAt}};
    // Absent sources leave the key out, while an empty list is written as an empty array, so
    // fromJSON can tell the two apart.
    if (sources) {
        OrderedJSON::Array array;
        for (const std::string& text : *sources) {
            array.emplace_back(text);
        }
        object.setValue("sources", OrderedJSON(std::move(array)));
    }
    if (accountId) {
        object.setValue("accountId", OrderedJSON(*accountId));
    }
    return object;
}

// Four texts are required, and the source must be a known raw value. The sources and account may
// be absent, but one of the wrong type refuses the whole label instead of being dropped. The start
// is taken as it stands; prune copes with one that does not parse.
std::optional<UploadLabel> UploadLabel::fromJSON(const OrderedJSON& json) {
    const std::string* groupId = stringMember(json, "groupId");
    const std::string* label = stringMember(json, "label");
    const std::string* startedAt = stringMember(json, "startedAt");
    const std::string* source = stringMember(json, "source");
    if (!groupId || !label || !startedAt || !source) {
        return std::nullopt;
    }
    std::optional<UploadSource> kind = fromRawValue<UploadSource>(*source);
    if (!kind) {
        return std::nullopt;
    }
    UploadLabel out{*groupId, *label, *kind, *startedAt, std::nullopt, std::nullopt};
    if (const OrderedJSON* sources = json.member("sources")) {
        const OrderedJSON::Array* array = sources->arrayValue();
        if (!array) {
            return std::nullopt;
        }
        // Set before the loop so that an empty array reads back as an empty list, not as absent.
        out.sources.emplace();
        for (const OrderedJSON& element : *array) {
            const std::string* text = element.stringValue();
            if (!text) {
                return std::nullopt;
            }
            out.sources->push_back(*text);
        }
    }
    if (const OrderedJSON* account = json.member("accountId")) {
        if (!account->stringValue()) {
            return std::nullopt;
        }
        out.accountId = *account->stringValue();
    }
    return out;
}

UploadLabelsStore::UploadLabelsStore(std::optional<std::string> path, Clock::Duration debounce,
                                     JSONFileWriter::ErrorHandler onError, Clock& clock, Executor& executor) {
    // Without a path the writer stays null, which load, save, flush and close each check for.
    if (path) {
        writer_ = JSONFileWriter::make(std::move(*path), debounce, std::move(onError), clock, executor);
    }
}

UploadLabelsStore::~UploadLabelsStore() = default;

UploadLabelsStore::State UploadLabelsStore::read(const std::string& path) {
    State state;
    std::optional<OrderedJSON::Object> batches = readUploadStoreSection(path, "batches");
    if (!batches) {
        return state;
    }
    // An entry that does not read is passed over by itself; the rest of the file still loads.
    for (const auto& entry : batches->entries) {
        const OrderedJSON::Object* object = entry.value.objectValue();
        if (!object) {
            continue;
        }
        std::optional<UploadLabel> label = UploadLabel::fromJSON(entry.value);
        if (!label) {
            continue;
        }
        // If a key comes twice, the id is listed once at its first place and the later readable
        // entry wins.
        if (!state.entries.contains(entry.key)) {
            state.order.push_back(entry.key);
        }
        // The object as read is kept beside the parsed label, so save writes back its unknown keys
        // too.
        state.entries[entry.key] = Entry{std::move(*label), *object};
    }
    return state;
}

void UploadLabelsStore::load() {
    // The file is read before the lock is taken, so other callers do not wait on the disk. The
    // swap then discards whatever was in memory.
    State state = writer_ ? read(writer_->path()) : State{};
    std::lock_guard guard(lock_);
    state_ = std::move(state);
}

std::optional<UploadLabel> UploadLabelsStore::label(const std::string& batchId) const {
    std::lock_guard guard(lock_);
    auto found = state_.entries.find(batchId);
    if (found == state_.entries.end()) {
        return std::nullopt;
    }
    return found->second.label;
}

std::vector<std::string> UploadLabelsStore::batchIds(const std::string& groupId) const {
    std::lock_guard guard(lock_);
    std::vector<std::string> ids;
    for (const std::string& id : state_.order) {
        if (state_.entries.at(id).label.groupId == groupId) {
            ids.push_back(id);
        }
    }
    return ids;
}

// Stores the label under every given batch. A batch already known keeps its place in the order,
// and one save covers the whole call.
void UploadLabelsStore::record(const UploadLabel& label, const std::vector<std::string>& batchIds) {
    std::lock_guard guard(lock_);
    bool stored = false;
    for (const std::string& id : batchIds) {
        auto found = state_.entries.find(id);
        // An equal label is left alone, which avoids a needless write and keeps the unknown keys
        // of an entry read from the file; replacing it would drop them.
        if (found != state_.entries.end() && found->second.label.sameLabel(label)) {
            continue;
        }
        if (found == state_.entries.end()) {
            state_.order.push_back(id);
        }
        state_.entries[id] = Entry{label, label.json()};
        stored = true;
    }
    if (stored) {
        save();
    }
}

void UploadLabelsStore::remove(const std::vector<std::string>& batchIds) {
    std::lock_guard guard(lock_);
    bool removed = false;
    for (const std::string& id : batchIds) {
        // An unknown or repeated id erases nothing, so a call that changes nothing schedules no
        // save.
        if (state_.entries.erase(id) > 0) {
            std::erase(state_.order, id);
            removed = true;
        }
    }
    if (removed) {
        save();
    }
}

// Works in three steps: copy the labels under the lock, decide without it, then remove. The lock
// is not recursive, so a keep that calls back into the store would deadlock if it were still held.
void UploadLabelsStore::prune(double nowMilliseconds,
                              const std::function<bool(const std::string&, const UploadLabel&)>& keep) {
    std::vector<std::pair<std::string, UploadLabel>> snapshot;
    {
        std::lock_guard guard(lock_);
        for (const std::string& id : state_.order) {
            snapshot.emplace_back(id, state_.entries.at(id).label);
        }
    }
    std::vector<std::string> removals;
    for (const auto& [id, label] : snapshot) {
        if (auto started = parseISO8601Date(label.startedAt)) {
            const double startedMilliseconds =
                std::chrono::duration<double, std::milli>(started->time_since_epoch()).count();
            // A start 29 days back is 2,505,600,000 ms old, under the limit, so the entry stays
            // without asking keep; at exactly 30 days keep decides. A start in the future gives a
            // negative age and stays as well. One that does not parse skips this test and goes
            // straight to keep.
            if (nowMilliseconds - startedMilliseconds < kThirtyDaysMilliseconds) {
                continue;
            }
        }
        if (!keep(id, label)) {
            removals.push_back(id);
        }
    }
    if (!removals.empty()) {
        // remove takes the lock itself, so it must be called with the lock free.
        remove(removals);
    }
}

// Called by record and remove with the lock held, so the snapshot matches the change just made. It
// holds every entry in list order, not only the changed ones.
void UploadLabelsStore::save() {
    if (!writer_) {
        return;
    }
    OrderedJSON::Object batches;
    for (const std::string& id : state_.order) {
        batches.setValue(id, OrderedJSON(state_.entries.at(id).json));
    }
    writer_->schedule(OrderedJSON(OrderedJSON::Object{{"version", 1}, {"batches", std::move(batches)}}));
}

Async<void> UploadLabelsStore::flush() {
    if (!writer_) {
        co_return;
    }
    co_await writer_->flush();
}

void UploadLabelsStore::close() {
    if (writer_) {
        writer_->close();
    }
}

namespace {

// One group while it is being filled. The label is that of the first item met for the key.
struct Building {
    std::optional<UploadLabel> label;
    std::vector<std::string> batchIds;
    UploadItems items;
    UploadHistoryGroup group;
};

// Adds one item to the group's tallies. Attention takes unconfirmed successes along with failed
// and interrupted items; open items count nowhere.
void count(UploadHistoryGroup& group, const UploadItem& item) {
    switch (item.status) {
    case UploadItemStatus::success:
        (item.unconfirmed ? group.attention : group.uploaded) += 1;
        // Counted on top of the line above, so an unrecorded success appears in two tallies.
        group.unrecorded += item.unrecorded ? 1 : 0;
        break;
    case UploadItemStatus::failed:
    case UploadItemStatus::interrupted:
        group.attention += 1;
        break;
    case UploadItemStatus::cancelled:
        group.notUploaded += 1;
        // Stays absent until the first cancelled item, which makes it 1; the same item also counts
        // as not uploaded.
        group.cancelled = group.cancelled.value_or(0) + 1;
        break;
    case UploadItemStatus::skipped:
        (item.skipReason == UploadSkipReason::duplicate ? group.alreadyInKorvane : group.notUploaded) += 1;
        break;
    case UploadItemStatus::ready:
    case UploadItemStatus::queued:
    case UploadItemStatus::uploading:
        break;
    }
}

bool isOpen(const UploadItem& item) {
    return item.status == UploadItemStatus::ready || item.status == UploadItemStatus::queued ||
           item.status == UploadItemStatus::uploading;
}

} // namespace

std::vector<EarlierUpload> earlierUploads(const UploadItems& items, const Text::TimeZone& timeZone,
                                          const UploadLabelsStore& labels) {
    // Remembers misses as well as labels, so the store is asked once per batch and all items of a
    // batch see the same answer even if another thread records a label meanwhile.
    std::map<std::string, std::optional<UploadLabel>> cache;
    std::vector<std::string> keys;
    std::map<std::string, Building> building;
    for (std::size_t at = 0; at < items.size(); ++at) {
        const UploadItem& item = items[at];
        auto cached = cache.find(item.batchId);
        if (cached == cache.end()) {
            cached = cache.emplace(item.batchId, labels.label(item.batchId)).first;
        }
        const std::optional<UploadLabel>& label = cached->second;
        // Batches of one labelled run meet under its group id, while a batch without a label forms
        // its own group.
        const std::string key = label ? label->groupId : item.batchId;
        auto found = building.find(key);
        if (found == building.end()) {
            keys.push_back(key);
            Building fresh;
            fresh.label = label;
            fresh.group.id = key;
            fresh.group.source = label ? label->source : UploadSource::files;
            fresh.group.startedAt = label ? label->startedAt : item.addedAt;
            found = building.emplace(key, std::move(fresh)).first;
        }
        Building& group = found->second;
        if (std::find(group.batchIds.begin(), group.batchIds.end(), item.batchId) == group.batchIds.end()) {
            group.batchIds.push_back(item.batchId);
        }
        group.items.pushShared(items.shared(at));
        // An unlabelled group starts at its earliest item, whatever the item order; a labelled one
        // keeps the recorded start.
        if (!label && item.addedAt < group.group.startedAt) {
            group.group.startedAt = item.addedAt;
        }
        count(group.group, item);
    }

    std::vector<EarlierUpload> out;
    for (const std::string& key : keys) {
        Building& b = building.at(key);
        if (b.label) {
            b.group.label = b.label->label;
        } else if (auto started = parseISO8601Date(b.group.startedAt)) {
            b.group.label = UploadLabelWording::defaultLabel(*started, timeZone);
        } else {
            b.group.label = UploadLabelWording::undatedLabel();
        }
        // Read through a const view: a changeable one would take a copy of every shared item.
        const UploadItems& grouped = b.items;
        // One open item leaves the whole group without a finish. Otherwise the latest non-empty
        // finish wins.
        if (std::none_of(grouped.begin(), grouped.end(), isOpen)) {
            for (const UploadItem& item : grouped) {
                if (item.finishedAt && !item.finishedAt->empty() &&
                    (!b.group.finishedAt || *b.group.finishedAt < *item.finishedAt)) {
                    b.group.finishedAt = item.finishedAt;
                }
            }
        }
        out.push_back(EarlierUpload{std::move(b.group), std::move(b.batchIds), std::move(b.items)});
    }
    // Later starts come first, and groups with equal starts keep the order in which their first
    // items were met.
    std::stable_sort(out.begin(), out.end(), [](const EarlierUpload& a, const EarlierUpload& b) {
        return a.group.startedAt > b.group.startedAt;
    });
    return out;
}

} // namespace korvane
