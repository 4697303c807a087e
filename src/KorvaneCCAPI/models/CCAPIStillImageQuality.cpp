/*
 * Reads and writes the per-format quality texts through one shared field table, so both directions
 * use the same JSON names.
 */
#include "KorvaneCCAPI/models/CCAPIStillImageQuality.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

// Each name is bound to its member by pointer, so the rows do not depend on the struct's member
// order.
constexpr auto stillImageQualityFields = CCAPIFieldTable<CCAPIStillImageQuality>("CCAPIStillImageQuality")
                                             .optional("raw", &CCAPIStillImageQuality::raw)
                                             .optional("jpeg", &CCAPIStillImageQuality::jpeg)
                                             .optional("heif", &CCAPIStillImageQuality::heif);

} // namespace

CCAPIStillImageQuality CCAPIStillImageQuality::decodeJSON(const JSONValue& json) {
    return stillImageQualityFields.decode(json);
}

OrderedJSON CCAPIStillImageQuality::encodeJSON() const {
    return stillImageQualityFields.encode(*this);
}

} // namespace korvane
