/*
 * Converts one storage entry to and from JSON through a shared field table, and picks the location
 * to use for it.
 */
#include "KorvaneCCAPI/models/CCAPIStorage.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

// Only the name is required; sizes and counts may be missing, so callers must test them before
// doing sums.
constexpr auto storageFields = CCAPIFieldTable<CCAPIStorage>("CCAPIStorage")
                                   .required("name", &CCAPIStorage::name)
                                   .optional("path", &CCAPIStorage::path)
                                   .optional("url", &CCAPIStorage::url)
                                   .optional("accesscapability", &CCAPIStorage::accessCapability)
                                   .optional("maxsize", &CCAPIStorage::maxSize)
                                   .optional("spacesize", &CCAPIStorage::spaceSize)
                                   .optional("contentsnumber", &CCAPIStorage::contentsNumber);

} // namespace

CCAPIStorage CCAPIStorage::decodeJSON(const JSONValue& json) {
    return storageFields.decode(json);
}

OrderedJSON CCAPIStorage::encodeJSON() const {
    return storageFields.encode(*this);
}

// Tests presence, not content: a present but empty path still wins over the URL. With neither
// present the result is empty.
std::optional<std::string> CCAPIStorage::pathOrURL() const {
    return path ? path : url;
}

} // namespace korvane
