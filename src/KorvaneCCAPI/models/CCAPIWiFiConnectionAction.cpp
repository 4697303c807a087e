/*
 * Converts a message with a single member from and to JSON through one table.
 */
#include "KorvaneCCAPI/models/CCAPIWiFiConnectionAction.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

// The member is a plain std::string with no empty optional to mark absence, hence a required row.
constexpr auto wiFiConnectionActionFields =
    CCAPIFieldTable<CCAPIWiFiConnectionAction>("CCAPIWiFiConnectionAction")
        .required("action", &CCAPIWiFiConnectionAction::action);

} // namespace

CCAPIWiFiConnectionAction CCAPIWiFiConnectionAction::decodeJSON(const JSONValue& json) {
    return wiFiConnectionActionFields.decode(json);
}

OrderedJSON CCAPIWiFiConnectionAction::encodeJSON() const {
    return wiFiConnectionActionFields.encode(*this);
}

} // namespace korvane
