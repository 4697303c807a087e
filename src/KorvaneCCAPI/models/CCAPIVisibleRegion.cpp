/*
 * Reads a viewfinder region from JSON by passing the value to one compile-time table of keys and
 * members; the type declares no encoder.
 */
#include "KorvaneCCAPI/models/CCAPIVisibleRegion.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

// decodeJSON reads through these rows alone, so a new member needs a row here.
constexpr auto visibleRegionFields = CCAPIFieldTable<CCAPIVisibleRegion>("CCAPIVisibleRegion")
                                         .optional("x", &CCAPIVisibleRegion::x)
                                         .optional("y", &CCAPIVisibleRegion::y)
                                         .optional("width", &CCAPIVisibleRegion::width)
                                         .optional("height", &CCAPIVisibleRegion::height);

} // namespace

CCAPIVisibleRegion CCAPIVisibleRegion::decodeJSON(const JSONValue& json) {
    return visibleRegionFields.decode(json);
}

} // namespace korvane
