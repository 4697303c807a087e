/*
 * Reads and rewrites the camera list as one JSON document, with no copy cached between calls.
 * Reads go through readDocument, which checks and normalises the file, and then connections, which
 * wraps each valid element. Changes follow the same path, edit the resulting list and hand it to
 * write together with the document it came from, so other top-level keys are carried along. The
 * two changing methods differ from the readers in letting a failed read through as an exception.
 */
#include "KorvaneHome/cameras/CameraConnectionsStore.h"

#include "KorvaneHome/files/AtomicFile.h"
#include "KorvaneHome/files/POSIX.h"

namespace korvane {

namespace {

OrderedJSON::Object defaultDocument() {
    return OrderedJSON::Object{{"version", OrderedJSON(1)}, {"cameras", OrderedJSON(OrderedJSON::Array{})}};
}

// A few saved cameras; anything near this size is not a cameras file.
constexpr std::size_t maximumFileSize = 4 * 1024 * 1024;

} // namespace

OrderedJSON::Object CameraConnectionsStore::loadDocument() const {
    return readDocument(false);
}

// The flag matters only when the read itself fails. Missing, unparsable or differently shaped
// content gives the default document on both paths, so a save then starts from an empty list.
OrderedJSON::Object CameraConnectionsStore::readDocument(bool forWriting) const {
    std::optional<POSIX::Bytes> bytes;
    try {
        bytes = POSIX::readFileIfExists(path_, maximumFileSize);
    } catch (const POSIXFailure&) {
        // Saving over a file we could not read (a permission problem, a passing I/O error)
        // would replace every connection in it, the command-line tool's too, with one.
        if (forWriting) {
            throw;
        }
        return defaultDocument();
    }
    if (!bytes) {
        return defaultDocument();
    }
    OrderedJSON parsed;
    try {
        parsed = OrderedJSON::parse(std::span<const std::uint8_t>(*bytes));
    } catch (const OrderedJSON::ParseError&) {
        return defaultDocument();
    }
    auto* document = parsed.objectValue();
    if (!document) {
        return defaultDocument();
    }
    const auto* version = document->value("version");
    const auto* cameras = document->value("cameras");
    // numberValue is an optional, so a "version" that is not a number compares unequal to 1.0 and
    // is turned down here too.
    if (!version || version->numberValue() != 1.0 || !cameras || !cameras->arrayValue()) {
        return defaultDocument();
    }
    OrderedJSON::Array valid;
    for (const auto& element : *cameras->arrayValue()) {
        if (StoredCameraConnection::isValid(element)) {
            valid.push_back(element);
        }
    }
    // This has to follow the loop: cameras points into the document, and valid holds copies of its
    // elements. Removing the key before setting it again is what moves it to the end.
    document->removeValue("cameras");
    document->setValue("version", OrderedJSON(1));
    document->setValue("cameras", OrderedJSON(std::move(valid)));
    return std::move(*document);
}

// Checks validity again because it is public and takes any document, not only one that
// readDocument has filtered.
std::vector<StoredCameraConnection> CameraConnectionsStore::connections(const OrderedJSON::Object& document) {
    std::vector<StoredCameraConnection> list;
    const auto* cameras = document.value("cameras");
    if (!cameras || !cameras->arrayValue()) {
        return list;
    }
    for (const auto& element : *cameras->arrayValue()) {
        if (StoredCameraConnection::isValid(element)) {
            list.emplace_back(*element.objectValue());
        }
    }
    return list;
}

std::vector<StoredCameraConnection> CameraConnectionsStore::load() const {
    return connections(loadDocument());
}

std::optional<StoredCameraConnection> CameraConnectionsStore::connection(const std::string& id) const {
    for (auto& candidate : load()) {
        if (candidate.id() == id) {
            return std::move(candidate);
        }
    }
    return std::nullopt;
}

// The id is not checked against the list, so it may name a connection that is not there.
std::optional<std::string> CameraConnectionsStore::defaultID() const {
    return loadDocument().string("default");
}

std::vector<StoredCameraConnection>
CameraConnectionsStore::save(const StoredCameraConnection& connection) const {
    auto document = readDocument(true);
    const auto existing = connections(document);
    const std::string id = connection.id();

    // Merging onto the stored object keeps what this save does not set: a password saved
    // earlier, "insecure", "name" and keys of other programs.
    OrderedJSON::Object merged;
    // With no match merged stays empty, and the entry consists of the new connection's keys alone.
    for (const auto& candidate : existing) {
        if (candidate.id() == id) {
            merged = candidate.raw;
            break;
        }
    }
    for (const auto& entry : connection.raw.entries) {
        merged.setValue(entry.key, entry.value);
    }

    std::vector<StoredCameraConnection> list;
    list.emplace_back(std::move(merged));
    // Skips every entry with this id, so duplicates in the file collapse into the one at the
    // front.
    for (const auto& candidate : existing) {
        if (candidate.id() != id) {
            list.push_back(candidate);
        }
    }
    // Cuts from the back, where the least recently saved are. With 20 stored, a new id makes 21
    // and the last goes; saving a known id again stays at 20.
    if (list.size() > maximumConnections) {
        list.resize(maximumConnections);
    }
    write(std::move(document), list);
    return list;
}

std::vector<StoredCameraConnection> CameraConnectionsStore::remove(const std::string& id) const {
    auto document = readDocument(true);
    std::vector<StoredCameraConnection> kept;
    // connections returns copies, so moving out of them leaves the document intact for the write
    // below.
    for (auto& candidate : connections(document)) {
        if (candidate.id() != id) {
            kept.push_back(std::move(candidate));
        }
    }
    // Without this the default would go on naming the removed connection. A document with no
    // default compares unequal to any id.
    if (document.string("default") == id) {
        document.removeValue("default");
    }
    write(std::move(document), kept);
    return kept;
}

void CameraConnectionsStore::write(OrderedJSON::Object document,
                                   const std::vector<StoredCameraConnection>& list) const {
    OrderedJSON::Array cameras;
    cameras.reserve(list.size());
    for (const auto& connection : list) {
        cameras.emplace_back(connection.raw);
    }
    document.setValue("cameras", OrderedJSON(std::move(cameras)));
    document.setValue("version", OrderedJSON(1));
    AtomicFile::write(OrderedJSON::fileData(OrderedJSON(std::move(document))), path_);
}

} // namespace korvane
