#include "KorvaneCCAPI/models/CCAPICurrentDirectory.h"

namespace korvane {

using RecordCoding::required;
using Text = std::string;

CCAPICurrentDirectory CCAPICurrentDirectory::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPICurrentDirectory");
    return {required<Text>(m, "name"), required<Text>(m, "path")};
}

OrderedJSON CCAPICurrentDirectory::encodeJSON() const {
    return CCAPIObjectWriter().put("name", name).put("path", path).take();
}

} // namespace korvane
