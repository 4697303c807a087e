#include "KorvaneCCAPI/models/CCAPICORSOrigin.h"

namespace korvane {

using RecordCoding::required;

CCAPICORSOrigin CCAPICORSOrigin::decodeJSON(const JSONValue& json) {
    return {required<std::string>(RecordCoding::object(json, "CCAPICORSOrigin"), "origin")};
}

OrderedJSON CCAPICORSOrigin::encodeJSON() const {
    return CCAPIObjectWriter().put("origin", origin).take();
}

} // namespace korvane
