#include "KorvaneCCAPI/models/CCAPIStorageList.h"

namespace korvane {

using RecordCoding::required;

CCAPIStorageList CCAPIStorageList::decodeJSON(const JSONValue& json) {
    return {
        required<std::vector<CCAPIStorage>>(RecordCoding::object(json, "CCAPIStorageList"), "storagelist")};
}

OrderedJSON CCAPIStorageList::encodeJSON() const {
    return CCAPIObjectWriter().put("storagelist", storageList).take();
}

} // namespace korvane
