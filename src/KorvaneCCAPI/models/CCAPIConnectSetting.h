/*
 * Joins the shared wireless and addressing bases with one optional text of its own.
 */
#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"
#include "KorvaneCCAPI/models/CCAPINetworkSettingMembers.h"

#include <optional>
#include <string>

namespace korvane {

// The connect setting.
struct CCAPIConnectSetting : CCAPIWirelessLink, CCAPINetworkAddressing {
    std::optional<std::string> lantype;

    static CCAPIConnectSetting decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    // Takes in both bases, so two settings differing only in an inherited field are unequal.
    bool operator==(const CCAPIConnectSetting&) const = default;
};

} // namespace korvane
