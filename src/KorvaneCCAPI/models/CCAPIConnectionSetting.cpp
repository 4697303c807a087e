#include "KorvaneCCAPI/models/CCAPIConnectionSetting.h"

namespace korvane {

using RecordCoding::optional;

CCAPIConnectionSetting CCAPIConnectionSetting::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIConnectionSetting");
    return {optional<std::vector<std::string>>(m, "commsetting"),
            optional<std::vector<std::string>>(m, "functionsetting")};
}

OrderedJSON CCAPIConnectionSetting::encodeJSON() const {
    return CCAPIObjectWriter()
        .putIfPresent("commsetting", commsetting)
        .putIfPresent("functionsetting", functionsetting)
        .take();
}

} // namespace korvane
