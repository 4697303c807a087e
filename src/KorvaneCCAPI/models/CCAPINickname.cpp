#include "KorvaneCCAPI/models/CCAPINickname.h"

namespace korvane {

using RecordCoding::required;

CCAPINickname CCAPINickname::decodeJSON(const JSONValue& json) {
    return {required<std::string>(RecordCoding::object(json, "CCAPINickname"), "nickname")};
}

OrderedJSON CCAPINickname::encodeJSON() const {
    return CCAPIObjectWriter().put("nickname", nickname).take();
}

} // namespace korvane
