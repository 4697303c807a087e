#include "KorvaneCCAPI/models/CCAPICommonName.h"

namespace korvane {

using RecordCoding::required;

CCAPICommonName CCAPICommonName::decodeJSON(const JSONValue& json) {
    return {required<std::string>(RecordCoding::object(json, "CCAPICommonName"), "commonname")};
}

OrderedJSON CCAPICommonName::encodeJSON() const {
    return CCAPIObjectWriter().put("commonname", commonname).take();
}

} // namespace korvane
