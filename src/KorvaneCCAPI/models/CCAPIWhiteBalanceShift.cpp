#include "KorvaneCCAPI/models/CCAPIWhiteBalanceShift.h"

namespace korvane {

using RecordCoding::optional;
using Integer = std::int64_t;

CCAPIWhiteBalanceShift CCAPIWhiteBalanceShift::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIWhiteBalanceShift");
    return {optional<Integer>(m, "ba"), optional<Integer>(m, "mg")};
}

OrderedJSON CCAPIWhiteBalanceShift::encodeJSON() const {
    return CCAPIObjectWriter().putIfPresent("ba", ba).putIfPresent("mg", mg).take();
}

} // namespace korvane
