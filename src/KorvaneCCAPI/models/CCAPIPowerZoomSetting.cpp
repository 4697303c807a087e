#include "KorvaneCCAPI/models/CCAPIPowerZoomSetting.h"

namespace korvane {

using RecordCoding::optional;
using Text = std::string;
using Integer = std::int64_t;

CCAPIPowerZoomSetting CCAPIPowerZoomSetting::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIPowerZoomSetting");
    return {optional<Text>(m, "speed"), optional<Integer>(m, "level")};
}

OrderedJSON CCAPIPowerZoomSetting::encodeJSON() const {
    return CCAPIObjectWriter().putIfPresent("speed", speed).putIfPresent("level", level).take();
}

} // namespace korvane
