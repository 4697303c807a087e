#include "KorvaneCCAPI/models/CCAPIRecordable.h"

namespace korvane {

using RecordCoding::optional;
using Integer = std::int64_t;

CCAPIRecordable CCAPIRecordable::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIRecordable");
    return {optional<Integer>(m, "recordableshots"), optional<Integer>(m, "remainingtime")};
}

} // namespace korvane
