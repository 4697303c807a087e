/*
 * Reads and writes the one-member record through a single field table, which keeps the member name
 * the same in both directions.
 */
#include "KorvaneCCAPI/models/CCAPIFileNameUserSetting1.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

// Required: an object without "usersetting1" does not decode.
constexpr auto fileNameUserSetting1Fields =
    CCAPIFieldTable<CCAPIFileNameUserSetting1>("CCAPIFileNameUserSetting1")
        .required("usersetting1", &CCAPIFileNameUserSetting1::usersetting1);

} // namespace

CCAPIFileNameUserSetting1 CCAPIFileNameUserSetting1::decodeJSON(const JSONValue& json) {
    return fileNameUserSetting1Fields.decode(json);
}

OrderedJSON CCAPIFileNameUserSetting1::encodeJSON() const {
    return fileNameUserSetting1Fields.encode(*this);
}

} // namespace korvane
