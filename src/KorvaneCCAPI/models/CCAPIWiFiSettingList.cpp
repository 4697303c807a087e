/*
 * Converts the three numbered setting sets from and to JSON, one table row for each set, with the
 * set itself being a nested CCAPIWiFiSetting.
 */
#include "KorvaneCCAPI/models/CCAPIWiFiSettingList.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

// The keys carry a prefix that the members lack: "wifisetting_set2" belongs to set2.
constexpr auto wiFiSettingListFields = CCAPIFieldTable<CCAPIWiFiSettingList>("CCAPIWiFiSettingList")
                                           .optional("wifisetting_set1", &CCAPIWiFiSettingList::set1)
                                           .optional("wifisetting_set2", &CCAPIWiFiSettingList::set2)
                                           .optional("wifisetting_set3", &CCAPIWiFiSettingList::set3);

} // namespace

CCAPIWiFiSettingList CCAPIWiFiSettingList::decodeJSON(const JSONValue& json) {
    return wiFiSettingListFields.decode(json);
}

OrderedJSON CCAPIWiFiSettingList::encodeJSON() const {
    return wiFiSettingListFields.encode(*this);
}

} // namespace korvane
