/*
 * Encodes the one-step shot body through a field table that ties the JSON name to the struct
 * member.
 */
#include "KorvaneCCAPI/models/CCAPIShutterButton.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

// Required, so false is written too.
constexpr auto shutterButtonFields =
    CCAPIFieldTable<CCAPIShutterButton>("CCAPIShutterButton").required("af", &CCAPIShutterButton::af);

} // namespace

OrderedJSON CCAPIShutterButton::encodeJSON() const {
    return shutterButtonFields.encode(*this);
}

} // namespace korvane
