/*
 * Converts the accepted qualities per format to and from JSON, with one field table serving both
 * directions.
 */
#include "KorvaneCCAPI/models/CCAPIStillImageQualityAbility.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

// Each row holds a list of texts. All are optional, so a camera without one of the formats still
// decodes.
constexpr auto stillImageQualityAbilityFields =
    CCAPIFieldTable<CCAPIStillImageQualityAbility>("CCAPIStillImageQualityAbility")
        .optional("raw", &CCAPIStillImageQualityAbility::raw)
        .optional("jpeg", &CCAPIStillImageQualityAbility::jpeg)
        .optional("heif", &CCAPIStillImageQualityAbility::heif);

} // namespace

CCAPIStillImageQualityAbility CCAPIStillImageQualityAbility::decodeJSON(const JSONValue& json) {
    return stillImageQualityAbilityFields.decode(json);
}

OrderedJSON CCAPIStillImageQualityAbility::encodeJSON() const {
    return stillImageQualityAbilityFields.encode(*this);
}

} // namespace korvane
