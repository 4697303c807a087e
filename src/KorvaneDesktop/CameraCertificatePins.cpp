/*
 * Stores pins as one JSON object whose keys are connection ids and whose values are small objects
 * holding the digest. Each operation starts from a fresh readPins copy; store and drop edit that
 * copy and write the whole object back, which is how the entries of other cameras survive a
 * change.
 */
#include "KorvaneDesktop/CameraCertificatePins.h"

#include "KorvaneDesktop/DesktopJSONFile.h"

#include <algorithm>

namespace korvane {

namespace {

constexpr std::string_view digestKey = "certificateSHA256";

// Exactly 64 characters, two for each of the 32 bytes of a SHA-256. Upper-case A to F fails.
bool isDigest(std::string_view text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// The file's object, or an empty one for a file that is missing or not a pins file.
OrderedJSON::Object readPins(const std::string& path) {
    auto value = readJSONFile(path);
    if (value && value->objectValue()) {
        return *value->objectValue();
    }
    return {};
}

} // namespace

std::string CameraCertificatePins::connectionID(std::string_view host, int port) {
    return std::string(host) + ":" + std::to_string(port);
}

std::optional<std::string> CameraCertificatePins::pin(std::string_view connectionID) const {
    const auto pins = readPins(path_);
    const OrderedJSON* entry = pins.value(connectionID);
    const OrderedJSON* digest = entry ? entry->member(digestKey) : nullptr;
    const std::string* text = digest ? digest->stringValue() : nullptr;
    // A missing entry, a missing member and a non-string digest all arrive here as a null text.
    if (!text || !isDigest(*text)) {
        return std::nullopt;
    }
    return *text;
}

void CameraCertificatePins::store(std::string_view connectionID, std::string_view certificateSHA256) const {
    auto pins = readPins(path_);
    pins.setValue(connectionID,
                  OrderedJSON(OrderedJSON::Object{{std::string(digestKey), certificateSHA256}}));
    writeJSONFile(OrderedJSON(std::move(pins)), path_);
}

void CameraCertificatePins::drop(std::string_view connectionID) const {
    auto pins = readPins(path_);
    // Returning early avoids rewriting the file, or creating it, when nothing would change.
    if (!pins.value(connectionID)) {
        return;
    }
    pins.removeValue(connectionID);
    writeJSONFile(OrderedJSON(std::move(pins)), path_);
}

} // namespace korvane
