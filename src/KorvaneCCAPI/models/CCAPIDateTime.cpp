/*
 * Reads and writes the camera clock record through one key table.
 */
#include "KorvaneCCAPI/models/CCAPIDateTime.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

// datetime is bound as plain text, so its format is not checked here; dst is bound to a bool, not
// a text.
constexpr auto dateTimeFields = CCAPIFieldTable<CCAPIDateTime>("CCAPIDateTime")
                                    .required("datetime", &CCAPIDateTime::datetime)
                                    .required("dst", &CCAPIDateTime::dst);

} // namespace

CCAPIDateTime CCAPIDateTime::decodeJSON(const JSONValue& json) {
    return dateTimeFields.decode(json);
}

OrderedJSON CCAPIDateTime::encodeJSON() const {
    return dateTimeFields.encode(*this);
}

} // namespace korvane
