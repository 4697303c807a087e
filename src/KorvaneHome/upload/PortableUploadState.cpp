/*
 * Converts the upload state between its JSON document and memory, and merges in state from other
 * sources. Reading has two routes, tasks decoded one by one during parsing or taken from a
 * finished JSON tree, and both end in decodeWith, which checks the document and fills the
 * remaining members. Writing goes through encodeWith for the members other than tasks, so the
 * whole-tree and the piecewise writers share one member order. A task that can't be decoded fails
 * the whole read.
 */
#include "KorvaneHome/upload/PortableUploadState.h"

#include "KorvaneHome/upload/UploadStateError.h"

#include <algorithm>
#include <unordered_set>

namespace korvane {

namespace {

// The NUL between the parts keeps different triples apart: "a" + "bc" and "ab" + "c" would
// otherwise give the same key.
std::string identityOf(const StoredUploadTask& task) {
    std::string identity = task.accountId();
    identity.push_back('\0');
    identity += task.canonicalPath();
    identity.push_back('\0');
    identity += task.batchId();
    return identity;
}

} // namespace

// Decoding moves parts out of the tree, so the caller's constant one is copied first.
PortableUploadState PortableUploadState::decode(const OrderedJSON& json, const std::string& path) {
    return decode(OrderedJSON(json), path);
}

PortableUploadState PortableUploadState::read(std::span<const std::uint8_t> bytes, const std::string& path) {
    std::vector<StoredUploadTask> tasks;
    bool invalid = false;
    OrderedJSON json;
    try {
        // Each task is decoded as the parser delivers it. A call without a value starts the
        // collection over, dropping the tasks gathered so far and the invalid mark with them.
        json = OrderedJSON::parse(bytes, "tasks", [&](std::optional<OrderedJSON> value) {
            if (!value) {
                tasks = {};
                invalid = false;
                return;
            }
            // After one bad task the rest are still parsed but no longer decoded, since the read
            // will fail anyway.
            if (invalid) {
                return;
            }
            auto task = StoredUploadTask::fromJSON(std::move(*value));
            if (!task) {
                // Told once the rest of the file is known to be readable, as decode tells it.
                invalid = true;
                tasks = {};
                return;
            }
            tasks.push_back(std::move(*task));
        });
    } catch (const std::exception&) {
        // Whatever the parser or a task's decoding throws becomes one error that names the file.
        throw UploadStateError("Unable to read upload state at " + path, path);
    }
    return decodeWith(std::move(json), &tasks, invalid, path);
}

PortableUploadState PortableUploadState::decode(OrderedJSON&& json, const std::string& path) {
    return decodeWith(std::move(json), nullptr, false, path);
}

// With `read` set, the tasks come from there and `invalid` tells whether one failed; with null
// they are decoded from the tree. Either way the tree is used up.
PortableUploadState PortableUploadState::decodeWith(OrderedJSON&& json, std::vector<StoredUploadTask>* read,
                                                    bool invalid, const std::string& path) {
    OrderedJSON::Object* object = json.objectValue();
    if (!object) {
        throw UploadStateError("Upload state must contain a JSON object", path);
    }
    const OrderedJSON* version = object->value("version");
    OrderedJSON* tasks = object->value("tasks");
    const OrderedJSON* paused = object->value("paused");
    const OrderedJSON* knownHosts = object->value("knownHosts");
    // These four members are required with their types, and "tasks" must be an array even when the
    // tasks were read separately. The members further down are optional, and a wrong type there
    // counts as absent.
    if (!version || version->numberValue() != 1.0 || !tasks || !tasks->arrayValue() || !paused ||
        !paused->boolValue() || !knownHosts || !knownHosts->objectValue()) {
        throw UploadStateError("Unsupported or invalid upload state at " + path, path);
    }

    PortableUploadState state;
    if (read) {
        // Checked only after the members above, so an unsupported version is reported before a bad
        // task.
        if (invalid) {
            throw UploadStateError("Upload state contains an invalid task", path);
        }
        state.tasks = std::move(*read);
    } else {
        state.tasks.reserve(tasks->arrayValue()->size());
        for (auto& value : *tasks->arrayValue()) {
            auto task = StoredUploadTask::fromJSON(std::move(value));
            if (!task) {
                throw UploadStateError("Upload state contains an invalid task", path);
            }
            state.tasks.push_back(std::move(*task));
        }
    }
    state.paused = *paused->boolValue();
    for (const auto& entry : knownHosts->objectValue()->entries) {
        // A host whose fingerprint isn't a string is skipped, not an error, and so is missing from
        // the next file written.
        if (const std::string* fingerprint = entry.value.stringValue()) {
            state.knownHosts.push_back({entry.key, *fingerprint});
        }
    }
    state.currentBatchId = object->string("currentBatchId");
    if (const OrderedJSON* migrated = object->value("migratedFrom"); migrated && migrated->arrayValue()) {
        // An empty array gives an empty list, not none, and encodeWith writes it back as an empty
        // array.
        state.migratedFrom.emplace();
        for (const auto& source : *migrated->arrayValue()) {
            if (const std::string* text = source.stringValue()) {
                state.migratedFrom->push_back(*text);
            }
        }
    }
    if (OrderedJSON* metadata = object->value("metadata"); metadata && metadata->objectValue()) {
        state.metadata = std::move(*metadata->objectValue());
    }
    return state;
}

OrderedJSON PortableUploadState::json() const {
    OrderedJSON::Array taskValues;
    taskValues.reserve(tasks.size());
    for (const auto& task : tasks) {
        taskValues.emplace_back(task.toJSON());
    }
    return encodeWith(std::move(taskValues));
}

// Leaves the task list empty; the other members keep their values, because encodeWith only copies
// them.
OrderedJSON PortableUploadState::intoJSON() && {
    OrderedJSON::Array taskValues;
    taskValues.reserve(tasks.size());
    for (auto& task : tasks) {
        taskValues.emplace_back(task.toJSON());
        // Each task goes as its object comes: the queue is not held twice over.
        const StoredUploadTask taken(std::move(task));
    }
    tasks.clear();
    return encodeWith(std::move(taskValues));
}

// Tasks in `leading` come before the state's own and aren't checked against them for duplicates.
// The sink gets a view of a buffer that is cleared right after the call, so it must use or copy
// the bytes before it returns.
void PortableUploadState::writeFileData(std::span<const StoredUploadTask> leading,
                                        const std::function<void(std::string_view)>& sink,
                                        StoredTaskTexts* texts) const {
    // The pretty-printed layout of fileData, indent 2: the document's members one level in, the
    // tasks two. Only the tasks are written here one by one; every other member is small.
    constexpr int indent = 2;
    constexpr std::size_t part = 256 * 1024;
    std::string out;
    // Reserves 327680 bytes: a part is sent on only after the task that takes it to 262144, and
    // the extra quarter leaves room for that overshoot.
    out.reserve(part + part / 4);
    const auto flush = [&](bool always) {
        if (always ? !out.empty() : out.size() >= part) {
            sink(out);
            out.clear();
        }
    };
    const std::size_t count = leading.size() + tasks.size();
    // An encoding with no tasks supplies the other members and marks by its "tasks" entry where
    // the array belongs.
    const OrderedJSON document = encodeWith({});
    if (texts) {
        texts->begin();
    }
    out.push_back('{');
    bool first = true;
    for (const auto& entry : document.objectValue()->entries) {
        out += first ? "\n  " : ",\n  ";
        first = false;
        OrderedJSON::writeString(entry.key, out);
        out += ": ";
        if (entry.key != "tasks") {
            OrderedJSON::write(out, indent, 1, entry.value);
            continue;
        }
        // Without this case an empty queue would come out as a bracket pair split over two lines.
        if (count == 0) {
            out += "[]";
            continue;
        }
        out.push_back('[');
        // Counted across both calls below, so the first of the state's own tasks gets a comma when
        // leading ones came before it.
        std::size_t written = 0;
        const auto writeTasks = [&](std::span<const StoredUploadTask> some) {
            for (const auto& task : some) {
                out += written++ == 0 ? "\n    " : ",\n    ";
                if (texts) {
                    texts->write(task, out);
                } else {
                    task.write(out, indent, 2);
                }
                flush(false);
            }
        };
        writeTasks(leading);
        writeTasks(tasks);
        out += "\n  ]";
    }
    out += "\n}\n";
    flush(true);
    if (texts) {
        texts->end();
    }
}

// The order of these calls is the order of members in the file. Optional members are left out when
// unset, which decodeWith reads back as unset.
OrderedJSON PortableUploadState::encodeWith(OrderedJSON::Array taskValues) const {
    OrderedJSON::Object hosts;
    for (const auto& known : knownHosts) {
        hosts.setValue(known.host, OrderedJSON(known.fingerprint));
    }
    OrderedJSON::Object object;
    object.setValue("version", 1);
    object.setValue("tasks", OrderedJSON(std::move(taskValues)));
    object.setValue("paused", paused);
    object.setValue("knownHosts", OrderedJSON(std::move(hosts)));
    if (currentBatchId) {
        object.setValue("currentBatchId", OrderedJSON(*currentBatchId));
    }
    if (migratedFrom) {
        OrderedJSON::Array sources(migratedFrom->begin(), migratedFrom->end());
        object.setValue("migratedFrom", OrderedJSON(std::move(sources)));
    }
    if (metadata) {
        object.setValue("metadata", OrderedJSON(*metadata));
    }
    return object;
}

std::optional<std::string> PortableUploadState::knownHost(std::string_view host) const {
    for (const auto& known : knownHosts) {
        if (known.host == host) {
            return known.fingerprint;
        }
    }
    return std::nullopt;
}

// A known host keeps its place in the list and only its fingerprint changes; a new one goes to the
// end.
void PortableUploadState::setKnownHost(std::string_view host, std::string_view fingerprint) {
    for (auto& known : knownHosts) {
        if (known.host == host) {
            known.fingerprint = fingerprint;
            return;
        }
    }
    knownHosts.push_back({std::string(host), std::string(fingerprint)});
}

void PortableUploadState::merge(const std::string& source, const std::vector<StoredUploadTask>& incoming,
                                const std::optional<std::string>& incomingBatchId, bool incomingPaused,
                                const std::vector<KnownHost>& incomingHosts) {
    // A source already recorded is skipped whole, so merging it again can't bring back tasks
    // removed since.
    if (migratedFrom &&
        std::find(migratedFrom->begin(), migratedFrom->end(), source) != migratedFrom->end()) {
        return;
    }
    // Taken before the incoming tasks are added, because the choice of `paused` below depends on
    // it.
    const bool hadTasks = !tasks.empty();
    std::unordered_set<std::string> ids;
    std::unordered_set<std::string> identities;
    for (const auto& task : tasks) {
        ids.insert(task.id());
        identities.insert(identityOf(task));
    }
    for (const auto& task : incoming) {
        // Both must be new: the same account, path and batch under another id is still a
        // duplicate.
        if (!ids.contains(task.id()) && !identities.contains(identityOf(task))) {
            tasks.push_back(task);
        }
    }

    // Starts from the incoming hosts and lays the existing ones over them, so on a conflict the
    // existing fingerprint wins. With h=A here and h=B incoming, h stays A.
    PortableUploadState hosts;
    hosts.knownHosts = incomingHosts;
    for (const auto& existing : knownHosts) {
        hosts.setKnownHost(existing.host, existing.fingerprint);
    }
    knownHosts = std::move(hosts.knownHosts);

    // A queue that already had tasks keeps its own paused state; an empty one takes over the
    // incoming state.
    if (!hadTasks) {
        paused = incomingPaused;
    }
    if (!currentBatchId) {
        currentBatchId = incomingBatchId;
    }
    if (!migratedFrom) {
        migratedFrom.emplace();
    }
    // Recorded last, so an exception earlier in the merge leaves the source unmarked.
    migratedFrom->push_back(source);
}

} // namespace korvane
