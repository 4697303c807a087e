/*
 * Decodes the answer of flicker detection through a one-member field table; the record is only
 * ever read, so there is no encoder.
 */
#include "KorvaneCCAPI/models/CCAPIFlickerDetectionResult.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

constexpr auto flickerDetectionResultFields =
    CCAPIFieldTable<CCAPIFlickerDetectionResult>("CCAPIFlickerDetectionResult")
        .optional("result", &CCAPIFlickerDetectionResult::result);

} // namespace

CCAPIFlickerDetectionResult CCAPIFlickerDetectionResult::decodeJSON(const JSONValue& json) {
    return flickerDetectionResultFields.decode(json);
}

} // namespace korvane
