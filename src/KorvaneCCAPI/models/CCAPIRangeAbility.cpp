#include "KorvaneCCAPI/models/CCAPIRangeAbility.h"

namespace korvane {

using RecordCoding::optional;
using Integer = std::int64_t;

CCAPIRangeAbility CCAPIRangeAbility::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIRangeAbility");
    return {optional<Integer>(m, "min"), optional<Integer>(m, "max"), optional<Integer>(m, "step")};
}

OrderedJSON CCAPIRangeAbility::encodeJSON() const {
    return CCAPIObjectWriter()
        .putIfPresent("min", min)
        .putIfPresent("max", max)
        .putIfPresent("step", step)
        .take();
}

} // namespace korvane
