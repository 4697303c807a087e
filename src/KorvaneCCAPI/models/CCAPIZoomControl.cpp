/*
 * Reads a zoom value and its range from JSON through one table; the type has no encoder, so the
 * rows serve decoding alone.
 */
#include "KorvaneCCAPI/models/CCAPIZoomControl.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

constexpr auto zoomControlFields = CCAPIFieldTable<CCAPIZoomControl>("CCAPIZoomControl")
                                       .optional("value", &CCAPIZoomControl::value)
                                       .optional("ability", &CCAPIZoomControl::ability);

} // namespace

CCAPIZoomControl CCAPIZoomControl::decodeJSON(const JSONValue& json) {
    return zoomControlFields.decode(json);
}

} // namespace korvane
