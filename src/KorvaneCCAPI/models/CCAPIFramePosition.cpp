/*
 * Writes a picture point as a request body through its field table; the record is only sent, so
 * there is no decoder.
 */
#include "KorvaneCCAPI/models/CCAPIFramePosition.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

// Members are written in this order, positionx first.
constexpr auto framePositionFields = CCAPIFieldTable<CCAPIFramePosition>("CCAPIFramePosition")
                                         .required("positionx", &CCAPIFramePosition::positionx)
                                         .required("positiony", &CCAPIFramePosition::positiony);

} // namespace

OrderedJSON CCAPIFramePosition::encodeJSON() const {
    return framePositionFields.encode(*this);
}

} // namespace korvane
