#include "KorvaneCCAPI/models/CCAPIFileNameUserSetting2.h"

namespace korvane {

using RecordCoding::required;

CCAPIFileNameUserSetting2 CCAPIFileNameUserSetting2::decodeJSON(const JSONValue& json) {
    return {required<std::string>(RecordCoding::object(json, "CCAPIFileNameUserSetting2"), "usersetting2")};
}

OrderedJSON CCAPIFileNameUserSetting2::encodeJSON() const {
    return CCAPIObjectWriter().put("usersetting2", usersetting2).take();
}

} // namespace korvane
