#include "KorvaneCCAPI/models/CCAPIRecordable.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

constexpr auto recordableFields = CCAPIFieldTable<CCAPIRecordable>("CCAPIRecordable")
                                      .optional("recordableshots", &CCAPIRecordable::stillImage)
                                      .optional("remainingtime", &CCAPIRecordable::movieDuration);

} // namespace

CCAPIRecordable CCAPIRecordable::decodeJSON(const JSONValue& json) {
    return recordableFields.decode(json);
}

} // namespace korvane
