#include "KorvaneCCAPI/models/CCAPINetworkSettings.h"

#include <string_view>
#include <utility>

namespace korvane {
namespace {

using RecordCoding::optional;
using RecordCoding::required;

// The members of a record of optional texts with their keys, in declaration order.
template <class R> using TextMember = std::pair<std::string_view, std::optional<std::string> R::*>;

template <class R, std::size_t N>
R decodeTexts(const JSONValue& json, std::string_view type, const TextMember<R> (&members)[N]) {
    const auto& m = RecordCoding::object(json, type);
    R record;
    for (const auto& [key, member] : members)
        record.*member = optional<std::string>(m, key);
    return record;
}

template <class R, std::size_t N>
OrderedJSON encodeTexts(const R& record, const TextMember<R> (&members)[N]) {
    CCAPIObjectWriter writer;
    for (const auto& [key, member] : members)
        writer.putIfPresent(key, record.*member);
    return writer.take();
}

using Comm = CCAPICommSetting;
constexpr TextMember<Comm> commMembers[] = {
    {"lantype", &Comm::lantype},
    {"ssid", &Comm::ssid},
    {"method", &Comm::method},
    {"channel", &Comm::channel},
    {"authentication", &Comm::authentication},
    {"encryption", &Comm::encryption},
    {"keyindex", &Comm::keyindex},
    {"password", &Comm::password},
    {"ipv4_ipaddressset", &Comm::ipv4IPAddressSet},
    {"ipv4_ipaddress", &Comm::ipv4IPAddress},
    {"ipv4_subnetmask", &Comm::ipv4SubnetMask},
    {"ipv4_gateway", &Comm::ipv4Gateway},
    {"ipv6_useipv6", &Comm::ipv6UseIPv6},
    {"ipv6_manual_setting", &Comm::ipv6ManualSetting},
    {"ipv6_manual_address", &Comm::ipv6ManualAddress},
    {"ipv6_prefixlength", &Comm::ipv6PrefixLength},
    {"ipv6_gateway", &Comm::ipv6Gateway},
};

using WiFi = CCAPIWiFiSetting;
constexpr TextMember<WiFi> wifiMembers[] = {
    {"ssid", &WiFi::ssid},
    {"method", &WiFi::method},
    {"channel", &WiFi::channel},
    {"authentication", &WiFi::authentication},
    {"encryption", &WiFi::encryption},
    {"keyindex", &WiFi::keyindex},
    {"password", &WiFi::password},
    {"ipaddressset", &WiFi::ipaddressset},
    {"ipaddress", &WiFi::ipaddress},
    {"subnetmask", &WiFi::subnetmask},
    {"gateway", &WiFi::gateway},
    {"ipv4_ipaddressset", &WiFi::ipv4IPAddressSet},
    {"ipv4_ipaddress", &WiFi::ipv4IPAddress},
    {"ipv4_subnetmask", &WiFi::ipv4SubnetMask},
    {"ipv4_gateway", &WiFi::ipv4Gateway},
    {"ipv6_useipv6", &WiFi::ipv6UseIPv6},
    {"ipv6_manual_setting", &WiFi::ipv6ManualSetting},
    {"ipv6_manual_address", &WiFi::ipv6ManualAddress},
    {"ipv6_prefixlength", &WiFi::ipv6PrefixLength},
    {"ipv6_gateway", &WiFi::ipv6Gateway},
};

using Connect = CCAPIConnectSetting;
constexpr TextMember<Connect> connectMembers[] = {
    {"lantype", &Connect::lantype},
    {"ssid", &Connect::ssid},
    {"method", &Connect::method},
    {"channel", &Connect::channel},
    {"authentication", &Connect::authentication},
    {"password", &Connect::password},
    {"ipv4_ipaddressset", &Connect::ipv4IPAddressSet},
    {"ipv4_ipaddress", &Connect::ipv4IPAddress},
    {"ipv4_subnetmask", &Connect::ipv4SubnetMask},
    {"ipv4_gateway", &Connect::ipv4Gateway},
    {"ipv6_useipv6", &Connect::ipv6UseIPv6},
    {"ipv6_manual_setting", &Connect::ipv6ManualSetting},
    {"ipv6_manual_address", &Connect::ipv6ManualAddress},
    {"ipv6_prefixlength", &Connect::ipv6PrefixLength},
    {"ipv6_gateway", &Connect::ipv6Gateway},
};

} // namespace

CCAPINetworkConnectionAction CCAPINetworkConnectionAction::decodeJSON(const JSONValue& json) {
    return {required<std::string>(RecordCoding::object(json, "CCAPINetworkConnectionAction"), "action")};
}
OrderedJSON CCAPINetworkConnectionAction::encodeJSON() const {
    return CCAPIObjectWriter().put("action", action).take();
}

CCAPIWiFiConnectionAction CCAPIWiFiConnectionAction::decodeJSON(const JSONValue& json) {
    return {required<std::string>(RecordCoding::object(json, "CCAPIWiFiConnectionAction"), "action")};
}
OrderedJSON CCAPIWiFiConnectionAction::encodeJSON() const {
    return CCAPIObjectWriter().put("action", action).take();
}

CCAPICommonName CCAPICommonName::decodeJSON(const JSONValue& json) {
    return {required<std::string>(RecordCoding::object(json, "CCAPICommonName"), "commonname")};
}
OrderedJSON CCAPICommonName::encodeJSON() const {
    return CCAPIObjectWriter().put("commonname", commonname).take();
}

CCAPICORSOrigin CCAPICORSOrigin::decodeJSON(const JSONValue& json) {
    return {required<std::string>(RecordCoding::object(json, "CCAPICORSOrigin"), "origin")};
}
OrderedJSON CCAPICORSOrigin::encodeJSON() const {
    return CCAPIObjectWriter().put("origin", origin).take();
}

CCAPIConnectionSetting CCAPIConnectionSetting::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIConnectionSetting");
    return {optional<std::vector<std::string>>(m, "commsetting"),
            optional<std::vector<std::string>>(m, "functionsetting")};
}
OrderedJSON CCAPIConnectionSetting::encodeJSON() const {
    return CCAPIObjectWriter()
        .putIfPresent("commsetting", commsetting)
        .putIfPresent("functionsetting", functionsetting)
        .take();
}

CCAPIFunctionSetting CCAPIFunctionSetting::decodeJSON(const JSONValue& json) {
    return {optional<std::string>(RecordCoding::object(json, "CCAPIFunctionSetting"), "commfunction")};
}
OrderedJSON CCAPIFunctionSetting::encodeJSON() const {
    return CCAPIObjectWriter().putIfPresent("commfunction", commfunction).take();
}

CCAPICommSetting CCAPICommSetting::decodeJSON(const JSONValue& json) {
    return decodeTexts(json, "CCAPICommSetting", commMembers);
}
OrderedJSON CCAPICommSetting::encodeJSON() const {
    return encodeTexts(*this, commMembers);
}

CCAPIWiFiSetting CCAPIWiFiSetting::decodeJSON(const JSONValue& json) {
    return decodeTexts(json, "CCAPIWiFiSetting", wifiMembers);
}
OrderedJSON CCAPIWiFiSetting::encodeJSON() const {
    return encodeTexts(*this, wifiMembers);
}

CCAPIConnectSetting CCAPIConnectSetting::decodeJSON(const JSONValue& json) {
    return decodeTexts(json, "CCAPIConnectSetting", connectMembers);
}
OrderedJSON CCAPIConnectSetting::encodeJSON() const {
    return encodeTexts(*this, connectMembers);
}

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
