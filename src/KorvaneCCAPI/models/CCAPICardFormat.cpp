#include "KorvaneCCAPI/models/CCAPICardFormat.h"

namespace korvane {

using RecordCoding::required;

CCAPICardFormat CCAPICardFormat::decodeJSON(const JSONValue& json) {
    return {required<std::string>(RecordCoding::object(json, "CCAPICardFormat"), "name")};
}

OrderedJSON CCAPICardFormat::encodeJSON() const {
    return CCAPIObjectWriter().put("name", name).take();
}

} // namespace korvane
