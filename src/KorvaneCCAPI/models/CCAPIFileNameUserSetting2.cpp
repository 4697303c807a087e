/*
 * Reads and writes the one-member record through a single field table, which keeps the member name
 * the same in both directions.
 */
#include "KorvaneCCAPI/models/CCAPIFileNameUserSetting2.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

// Required: an object without "usersetting2" does not decode.
constexpr auto fileNameUserSetting2Fields =
    CCAPIFieldTable<CCAPIFileNameUserSetting2>("CCAPIFileNameUserSetting2")
        .required("usersetting2", &CCAPIFileNameUserSetting2::usersetting2);

} // namespace

CCAPIFileNameUserSetting2 CCAPIFileNameUserSetting2::decodeJSON(const JSONValue& json) {
    return fileNameUserSetting2Fields.decode(json);
}

OrderedJSON CCAPIFileNameUserSetting2::encodeJSON() const {
    return fileNameUserSetting2Fields.encode(*this);
}

} // namespace korvane
