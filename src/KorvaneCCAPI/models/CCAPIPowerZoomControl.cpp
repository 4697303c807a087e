#include "KorvaneCCAPI/models/CCAPIPowerZoomControl.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

constexpr auto powerZoomControlFields = CCAPIFieldTable<CCAPIPowerZoomControl>("CCAPIPowerZoomControl")
                                            .optional("value", &CCAPIPowerZoomControl::value)
                                            .optional("ability", &CCAPIPowerZoomControl::ability);

} // namespace

CCAPIPowerZoomControl CCAPIPowerZoomControl::decodeJSON(const JSONValue& json) {
    return powerZoomControlFields.decode(json);
}

} // namespace korvane
