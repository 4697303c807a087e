#include "KorvaneCCAPI/models/CCAPINetworkConnectionAction.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

constexpr auto networkConnectionActionFields =
    CCAPIFieldTable<CCAPINetworkConnectionAction>("CCAPINetworkConnectionAction")
        .required("action", &CCAPINetworkConnectionAction::action);

} // namespace

CCAPINetworkConnectionAction CCAPINetworkConnectionAction::decodeJSON(const JSONValue& json) {
    return networkConnectionActionFields.decode(json);
}

OrderedJSON CCAPINetworkConnectionAction::encodeJSON() const {
    return networkConnectionActionFields.encode(*this);
}

} // namespace korvane
