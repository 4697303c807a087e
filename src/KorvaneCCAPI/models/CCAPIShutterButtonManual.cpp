/*
 * Encodes the held-button body through a field table naming its two members.
 */
#include "KorvaneCCAPI/models/CCAPIShutterButtonManual.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

// Both are required: neither an empty action nor a false af is left out.
constexpr auto shutterButtonManualFields =
    CCAPIFieldTable<CCAPIShutterButtonManual>("CCAPIShutterButtonManual")
        .required("action", &CCAPIShutterButtonManual::action)
        .required("af", &CCAPIShutterButtonManual::af);

} // namespace

OrderedJSON CCAPIShutterButtonManual::encodeJSON() const {
    return shutterButtonManualFields.encode(*this);
}

} // namespace korvane
