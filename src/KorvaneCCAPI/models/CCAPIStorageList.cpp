/*
 * Converts the list of storages to and from JSON through a one-row field table.
 */
#include "KorvaneCCAPI/models/CCAPIStorageList.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

// The member itself is required, so an answer without "storagelist" is not taken as an empty list.
constexpr auto storageListFields = CCAPIFieldTable<CCAPIStorageList>("CCAPIStorageList")
                                       .required("storagelist", &CCAPIStorageList::storageList);

} // namespace

CCAPIStorageList CCAPIStorageList::decodeJSON(const JSONValue& json) {
    return storageListFields.decode(json);
}

OrderedJSON CCAPIStorageList::encodeJSON() const {
    return storageListFields.encode(*this);
}

} // namespace korvane
