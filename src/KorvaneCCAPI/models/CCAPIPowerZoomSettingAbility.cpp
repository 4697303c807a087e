#include "KorvaneCCAPI/models/CCAPIPowerZoomSettingAbility.h"

namespace korvane {

using RecordCoding::optional;
using Texts = std::vector<std::string>;

CCAPIPowerZoomSettingAbility CCAPIPowerZoomSettingAbility::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIPowerZoomSettingAbility");
    return {optional<Texts>(m, "speed"), optional<CCAPIRangeAbility>(m, "level")};
}

OrderedJSON CCAPIPowerZoomSettingAbility::encodeJSON() const {
    return CCAPIObjectWriter().putIfPresent("speed", speed).putIfPresent("level", level).take();
}

} // namespace korvane
