#include "KorvaneCCAPI/models/CCAPISensorCleaning.h"

namespace korvane {

using RecordCoding::required;

CCAPISensorCleaning CCAPISensorCleaning::decodeJSON(const JSONValue& json) {
    return {required<bool>(RecordCoding::object(json, "CCAPISensorCleaning"), "autopoweroff")};
}

OrderedJSON CCAPISensorCleaning::encodeJSON() const {
    return CCAPIObjectWriter().put("autopoweroff", autopoweroff).take();
}

} // namespace korvane
