/*
 * Decodes the answer of high-frequency flicker detection through its field table; the record is
 * only read.
 */
#include "KorvaneCCAPI/models/CCAPIHFFlickerDetectionResult.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

// The three are independent: a result may come without frequency or tv, so test each before use.
constexpr auto hfFlickerDetectionResultFields =
    CCAPIFieldTable<CCAPIHFFlickerDetectionResult>("CCAPIHFFlickerDetectionResult")
        .optional("result", &CCAPIHFFlickerDetectionResult::result)
        .optional("frequency", &CCAPIHFFlickerDetectionResult::frequency)
        .optional("tv", &CCAPIHFFlickerDetectionResult::tv);

} // namespace

CCAPIHFFlickerDetectionResult CCAPIHFFlickerDetectionResult::decodeJSON(const JSONValue& json) {
    return hfFlickerDetectionResultFields.decode(json);
}

} // namespace korvane
