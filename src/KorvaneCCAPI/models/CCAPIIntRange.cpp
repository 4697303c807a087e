#include "KorvaneCCAPI/models/CCAPIIntRange.h"

namespace korvane {

using RecordCoding::required;

CCAPIIntRange CCAPIIntRange::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIIntRange");
    return {required<std::int64_t>(m, "min"), required<std::int64_t>(m, "max"),
            required<std::int64_t>(m, "step")};
}

OrderedJSON CCAPIIntRange::encodeJSON() const {
    return CCAPIObjectWriter().put("min", min).put("max", max).put("step", step).take();
}

} // namespace korvane
