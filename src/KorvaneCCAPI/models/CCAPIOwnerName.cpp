#include "KorvaneCCAPI/models/CCAPIOwnerName.h"

namespace korvane {

using RecordCoding::required;

CCAPIOwnerName CCAPIOwnerName::decodeJSON(const JSONValue& json) {
    return {required<std::string>(RecordCoding::object(json, "CCAPIOwnerName"), "ownername")};
}

OrderedJSON CCAPIOwnerName::encodeJSON() const {
    return CCAPIObjectWriter().put("ownername", ownername).take();
}

} // namespace korvane
