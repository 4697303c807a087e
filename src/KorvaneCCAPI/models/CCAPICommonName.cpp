/*
 * Reads and writes a record that holds one required text, with a single key table behind both
 * directions.
 */
#include "KorvaneCCAPI/models/CCAPICommonName.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

// A compile-time constant, so using it never depends on start-up order.
constexpr auto commonNameFields =
    CCAPIFieldTable<CCAPICommonName>("CCAPICommonName").required("commonname", &CCAPICommonName::commonname);

} // namespace

CCAPICommonName CCAPICommonName::decodeJSON(const JSONValue& json) {
    return commonNameFields.decode(json);
}

OrderedJSON CCAPICommonName::encodeJSON() const {
    return commonNameFields.encode(*this);
}

} // namespace korvane
