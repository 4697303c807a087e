#include "KorvaneCCAPI/models/CCAPIBattery.h"

namespace korvane {

using RecordCoding::required;
using Text = std::string;

CCAPIBattery CCAPIBattery::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIBattery");
    return {required<Text>(m, "name"), required<Text>(m, "kind"), required<Text>(m, "level"),
            required<Text>(m, "quality")};
}

OrderedJSON CCAPIBattery::encodeJSON() const {
    return CCAPIObjectWriter()
        .put("name", name)
        .put("kind", kind)
        .put("level", level)
        .put("quality", quality)
        .take();
}

} // namespace korvane
