#include "KorvaneCCAPI/models/CCAPIRangeSetting.h"

namespace korvane {

using RecordCoding::optional;
using Integer = std::int64_t;

CCAPIRangeSetting CCAPIRangeSetting::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIRangeSetting");
    return {optional<Integer>(m, "value"), optional<CCAPIRangeAbility>(m, "ability")};
}

OrderedJSON CCAPIRangeSetting::encodeJSON() const {
    return CCAPIObjectWriter().putIfPresent("value", value).putIfPresent("ability", ability).take();
}

} // namespace korvane
