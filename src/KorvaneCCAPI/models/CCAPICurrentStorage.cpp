#include "KorvaneCCAPI/models/CCAPICurrentStorage.h"

namespace korvane {

using RecordCoding::required;
using Text = std::string;

CCAPICurrentStorage CCAPICurrentStorage::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPICurrentStorage");
    return {required<Text>(m, "name"), required<Text>(m, "path")};
}

OrderedJSON CCAPICurrentStorage::encodeJSON() const {
    return CCAPIObjectWriter().put("name", name).put("path", path).take();
}

} // namespace korvane
