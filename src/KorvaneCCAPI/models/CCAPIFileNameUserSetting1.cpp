#include "KorvaneCCAPI/models/CCAPIFileNameUserSetting1.h"

namespace korvane {

using RecordCoding::required;

CCAPIFileNameUserSetting1 CCAPIFileNameUserSetting1::decodeJSON(const JSONValue& json) {
    return {required<std::string>(RecordCoding::object(json, "CCAPIFileNameUserSetting1"), "usersetting1")};
}

OrderedJSON CCAPIFileNameUserSetting1::encodeJSON() const {
    return CCAPIObjectWriter().put("usersetting1", usersetting1).take();
}

} // namespace korvane
