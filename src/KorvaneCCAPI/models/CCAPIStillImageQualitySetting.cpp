#include "KorvaneCCAPI/models/CCAPIStillImageQualitySetting.h"

namespace korvane {

using RecordCoding::optional;

CCAPIStillImageQualitySetting CCAPIStillImageQualitySetting::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIStillImageQualitySetting");
    return {optional<CCAPIStillImageQuality>(m, "value"),
            optional<CCAPIStillImageQualityAbility>(m, "ability")};
}

OrderedJSON CCAPIStillImageQualitySetting::encodeJSON() const {
    return CCAPIObjectWriter().putIfPresent("value", value).putIfPresent("ability", ability).take();
}

} // namespace korvane
