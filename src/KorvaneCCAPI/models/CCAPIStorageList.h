#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"
#include "KorvaneCCAPI/models/CCAPIStorage.h"

#include <vector>

namespace korvane {

// The camera's storages in its order; one entry that does not decode fails the whole list.
struct CCAPIStorageList {
    std::vector<CCAPIStorage> storageList;

    static CCAPIStorageList decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIStorageList&) const = default;
};

} // namespace korvane
