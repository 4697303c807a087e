/*
 * Holds three separately optional CCAPIWiFiSetting values in fixed slots, so an absent set leaves
 * the others in their places, and converts them from and to JSON.
 */
#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"
#include "KorvaneCCAPI/models/CCAPIWiFiSetting.h"

#include <optional>
#include <string>

namespace korvane {

// The camera's three Wi-Fi setting sets.
struct CCAPIWiFiSettingList {
    std::optional<CCAPIWiFiSetting> set1;
    std::optional<CCAPIWiFiSetting> set2;
    std::optional<CCAPIWiFiSetting> set3;

    static CCAPIWiFiSettingList decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIWiFiSettingList&) const = default;
};

} // namespace korvane
