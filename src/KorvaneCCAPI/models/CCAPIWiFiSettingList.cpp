#include "KorvaneCCAPI/models/CCAPIWiFiSettingList.h"

namespace korvane {

using RecordCoding::optional;

CCAPIWiFiSettingList CCAPIWiFiSettingList::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIWiFiSettingList");
    return {optional<CCAPIWiFiSetting>(m, "wifisetting_set1"),
            optional<CCAPIWiFiSetting>(m, "wifisetting_set2"),
            optional<CCAPIWiFiSetting>(m, "wifisetting_set3")};
}

OrderedJSON CCAPIWiFiSettingList::encodeJSON() const {
    return CCAPIObjectWriter()
        .putIfPresent("wifisetting_set1", set1)
        .putIfPresent("wifisetting_set2", set2)
        .putIfPresent("wifisetting_set3", set3)
        .take();
}

} // namespace korvane
