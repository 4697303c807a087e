/*
 * Converts a storage's name and path to and from JSON, with one key table for both directions.
 */
#include "KorvaneCCAPI/models/CCAPICurrentStorage.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

// Both entries are required texts, and the path is bound as it comes, with no parsing or joining
// here.
constexpr auto currentStorageFields = CCAPIFieldTable<CCAPICurrentStorage>("CCAPICurrentStorage")
                                          .required("name", &CCAPICurrentStorage::name)
                                          .required("path", &CCAPICurrentStorage::path);

} // namespace

CCAPICurrentStorage CCAPICurrentStorage::decodeJSON(const JSONValue& json) {
    return currentStorageFields.decode(json);
}

OrderedJSON CCAPICurrentStorage::encodeJSON() const {
    return currentStorageFields.encode(*this);
}

} // namespace korvane
