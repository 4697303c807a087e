/*
 * Writes the detection request through its field table; the record is only sent, so there is no
 * decoder.
 */
#include "KorvaneCCAPI/models/CCAPIHFFlickerDetectionRequest.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

// An applyResult holding false counts as present and is written; only an absent one is left out.
constexpr auto hfFlickerDetectionRequestFields =
    CCAPIFieldTable<CCAPIHFFlickerDetectionRequest>("CCAPIHFFlickerDetectionRequest")
        .required("action", &CCAPIHFFlickerDetectionRequest::action)
        .optional("apply_result", &CCAPIHFFlickerDetectionRequest::applyResult);

} // namespace

OrderedJSON CCAPIHFFlickerDetectionRequest::encodeJSON() const {
    return hfFlickerDetectionRequestFields.encode(*this);
}

} // namespace korvane
