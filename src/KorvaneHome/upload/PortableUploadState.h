#pragma once

#include "KorvaneHome/json/OrderedJSON.h"
#include "KorvaneHome/upload/StoredTaskTexts.h"
#include "KorvaneHome/upload/StoredUploadTask.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// A pinned host key of an upload host, as "SHA256:…" fingerprint text.
struct KnownHost {
    std::string host;
    std::string fingerprint;

    bool operator==(const KnownHost&) const = default;
};

// The photo queue as upload-state.json holds it, the file this program and the command-line tool
// both read and write whole.
struct PortableUploadState {
    std::vector<StoredUploadTask> tasks;
    bool paused = false;
    std::vector<KnownHost> knownHosts;
    std::optional<std::string> currentBatchId;
    // The queues of other programs already merged in, by source.
    std::optional<std::vector<std::string>> migratedFrom;
    // Never built here; kept whole as read.
    std::optional<OrderedJSON::Object> metadata;

    // Parses and decodes the bytes of the file, making each task as it is read: the tasks are
    // never held as one document. `path` only names the file in errors. Throws UploadStateError.
    static PortableUploadState read(std::span<const std::uint8_t> bytes, const std::string& path);
    // Decodes a parsed file; `path` only names the file in errors. Throws UploadStateError.
    static PortableUploadState decode(const OrderedJSON& json, const std::string& path);
    // The same, freeing each task's object of the document as its task is made.
    static PortableUploadState decode(OrderedJSON&& json, const std::string& path);
    // The whole file as it is written.
    OrderedJSON json() const;
    // The same, freeing each task as its object is made: the state is left without tasks.
    OrderedJSON intoJSON() &&;
    // The text of the file, `OrderedJSON::fileData` of the state with `leading` before its own
    // tasks, handed to `sink` a part of some hundred kilobytes at a time: a large queue is
    // written out task by task, never copied nor held as a whole text. With `texts`, a task whose
    // text it kept from its last write is copied from there, and it keeps the texts of this one.
    void writeFileData(std::span<const StoredUploadTask> leading,
                       const std::function<void(std::string_view)>& sink,
                       StoredTaskTexts* texts = nullptr) const;

    std::optional<std::string> knownHost(std::string_view host) const;
    void setKnownHost(std::string_view host, std::string_view fingerprint);

    // Merges another program's queue once per source: tasks already here (by id, or by account,
    // canonical path and batch) and fingerprints already pinned here win.
    void merge(const std::string& source, const std::vector<StoredUploadTask>& incoming,
               const std::optional<std::string>& incomingBatchId, bool incomingPaused,
               const std::vector<KnownHost>& incomingHosts);

    bool operator==(const PortableUploadState& other) const { return json() == other.json(); }

private:
    // Decodes a parsed file whose tasks were made as they were read when `read` is given, the
    // first invalid one being noted in `invalid`.
    static PortableUploadState decodeWith(OrderedJSON&& json, std::vector<StoredUploadTask>* read,
                                          bool invalid, const std::string& path);
    OrderedJSON encodeWith(OrderedJSON::Array taskValues) const;
};

} // namespace korvane
