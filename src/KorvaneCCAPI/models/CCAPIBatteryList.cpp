#include "KorvaneCCAPI/models/CCAPIBatteryList.h"

namespace korvane {

using RecordCoding::required;
using Text = std::string;

CCAPIBatteryListItem CCAPIBatteryListItem::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIBatteryListItem");
    return {required<Text>(m, "position"), required<Text>(m, "name"), required<Text>(m, "kind"),
            required<Text>(m, "level"), required<Text>(m, "quality")};
}

OrderedJSON CCAPIBatteryListItem::encodeJSON() const {
    return CCAPIObjectWriter()
        .put("position", position)
        .put("name", name)
        .put("kind", kind)
        .put("level", level)
        .put("quality", quality)
        .take();
}

CCAPIBatteryList CCAPIBatteryList::decodeJSON(const JSONValue& json) {
    return {required<std::vector<CCAPIBatteryListItem>>(RecordCoding::object(json, "CCAPIBatteryList"),
                                                        "batterylist")};
}

OrderedJSON CCAPIBatteryList::encodeJSON() const {
    return CCAPIObjectWriter().put("batterylist", batteryList).take();
}

} // namespace korvane
