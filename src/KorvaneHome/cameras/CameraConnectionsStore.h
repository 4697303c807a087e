#pragma once

#include "KorvaneHome/cameras/StoredCameraConnection.h"
#include "KorvaneHome/json/OrderedJSON.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The saved camera connections in cameras.json, most recently saved first, at most 20.
// Every connection and the document itself are changed key by key, never rebuilt, so keys
// written by the command-line tool or a later version survive in their place.
class CameraConnectionsStore {
public:
    static constexpr std::size_t maximumConnections = 20;

    explicit CameraConnectionsStore(std::string path)
        : path_(std::move(path)) {}
    const std::string& path() const noexcept { return path_; }

    // The document with "version" 1 and "cameras" (valid elements only) as its last key; a
    // missing, unreadable, unparsable or foreign file gives the empty default. Never fails.
    OrderedJSON::Object loadDocument() const;
    static std::vector<StoredCameraConnection> connections(const OrderedJSON::Object& document);
    std::vector<StoredCameraConnection> load() const;
    std::optional<StoredCameraConnection> connection(const std::string& id) const;
    std::optional<std::string> defaultID() const;

    // Both write the whole document atomically and return the new list; throw POSIXFailure,
    // also when the file is there but cannot be read (nothing is written then).
    std::vector<StoredCameraConnection> save(const StoredCameraConnection& connection) const;
    std::vector<StoredCameraConnection> remove(const std::string& id) const;

private:
    // With `forWriting`, a file that exists but cannot be read is thrown, not read as empty.
    OrderedJSON::Object readDocument(bool forWriting) const;
    void write(OrderedJSON::Object document, const std::vector<StoredCameraConnection>& list) const;

    std::string path_;
};

} // namespace korvane
