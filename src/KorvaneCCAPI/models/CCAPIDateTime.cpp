#include "KorvaneCCAPI/models/CCAPIDateTime.h"

namespace korvane {

using RecordCoding::required;

CCAPIDateTime CCAPIDateTime::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIDateTime");
    return {required<std::string>(m, "datetime"), required<bool>(m, "dst")};
}

OrderedJSON CCAPIDateTime::encodeJSON() const {
    return CCAPIObjectWriter().put("datetime", datetime).put("dst", dst).take();
}

} // namespace korvane
