#include "KorvaneCCAPI/models/CCAPICopyright.h"

namespace korvane {

using RecordCoding::required;

CCAPICopyright CCAPICopyright::decodeJSON(const JSONValue& json) {
    return {required<std::string>(RecordCoding::object(json, "CCAPICopyright"), "copyright")};
}

OrderedJSON CCAPICopyright::encodeJSON() const {
    return CCAPIObjectWriter().put("copyright", copyright).take();
}

} // namespace korvane
