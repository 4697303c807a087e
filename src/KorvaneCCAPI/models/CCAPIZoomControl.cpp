#include "KorvaneCCAPI/models/CCAPIZoomControl.h"

namespace korvane {

using RecordCoding::optional;
using Integer = std::int64_t;

CCAPIZoomControl CCAPIZoomControl::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIZoomControl");
    return {optional<Integer>(m, "value"), optional<CCAPIRangeAbility>(m, "ability")};
}

} // namespace korvane
