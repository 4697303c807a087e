/*
 * Decodes the state of a control from JSON; the type declares no encoder.
 */
#include "KorvaneCCAPI/models/CCAPIControlStatus.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

// The state stays optional text and is not turned into a bool.
constexpr auto controlStatusFields =
    CCAPIFieldTable<CCAPIControlStatus>("CCAPIControlStatus").optional("status", &CCAPIControlStatus::status);

} // namespace

CCAPIControlStatus CCAPIControlStatus::decodeJSON(const JSONValue& json) {
    return controlStatusFields.decode(json);
}

} // namespace korvane
