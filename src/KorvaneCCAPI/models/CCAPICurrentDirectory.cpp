/*
 * Converts a folder's name and path to and from JSON through one shared key table.
 */
#include "KorvaneCCAPI/models/CCAPICurrentDirectory.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

// Both texts are required. They use the same keys as CCAPICurrentStorage, so the keys alone do not
// tell the two records apart.
constexpr auto currentDirectoryFields = CCAPIFieldTable<CCAPICurrentDirectory>("CCAPICurrentDirectory")
                                            .required("name", &CCAPICurrentDirectory::name)
                                            .required("path", &CCAPICurrentDirectory::path);

} // namespace

CCAPICurrentDirectory CCAPICurrentDirectory::decodeJSON(const JSONValue& json) {
    return currentDirectoryFields.decode(json);
}

OrderedJSON CCAPICurrentDirectory::encodeJSON() const {
    return currentDirectoryFields.encode(*this);
}

} // namespace korvane
