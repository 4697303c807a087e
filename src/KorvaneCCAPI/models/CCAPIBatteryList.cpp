#include "KorvaneCCAPI/models/CCAPIBatteryList.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

constexpr auto batteryListItemFields = CCAPIFieldTable<CCAPIBatteryListItem>("CCAPIBatteryListItem")
                                           .required("position", &CCAPIBatteryListItem::position)
                                           .required("name", &CCAPIBatteryListItem::name)
                                           .required("kind", &CCAPIBatteryListItem::kind)
                                           .required("level", &CCAPIBatteryListItem::level)
                                           .required("quality", &CCAPIBatteryListItem::quality);

constexpr auto batteryListFields = CCAPIFieldTable<CCAPIBatteryList>("CCAPIBatteryList")
                                       .required("batterylist", &CCAPIBatteryList::batteryList);

} // namespace

CCAPIBatteryListItem CCAPIBatteryListItem::decodeJSON(const JSONValue& json) {
    return batteryListItemFields.decode(json);
}

OrderedJSON CCAPIBatteryListItem::encodeJSON() const {
    return batteryListItemFields.encode(*this);
}

CCAPIBatteryList CCAPIBatteryList::decodeJSON(const JSONValue& json) {
    return batteryListFields.decode(json);
}

OrderedJSON CCAPIBatteryList::encodeJSON() const {
    return batteryListFields.encode(*this);
}

} // namespace korvane
