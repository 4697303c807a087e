/*
 * Decodes and encodes the device status records by hand, without key tables. Each decoder gets the
 * JSON object, passing its type's name along, and fills the struct from a braced list of required
 * values. Each encoder chains its puts and ends with take. The two halves spell the keys
 * separately, so a key changed in one must be changed in the other.
 */
#include "KorvaneCCAPI/models/CCAPIDeviceStatus.h"

namespace korvane {

using RecordCoding::required;
using Text = std::string;

CCAPICurrentStorage CCAPICurrentStorage::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPICurrentStorage");
    return {required<Text>(m, "name"), required<Text>(m, "path")};
}
OrderedJSON CCAPICurrentStorage::encodeJSON() const {
    return CCAPIObjectWriter().put("name", name).put("path", path).take();
}

CCAPICurrentDirectory CCAPICurrentDirectory::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPICurrentDirectory");
    return {required<Text>(m, "name"), required<Text>(m, "path")};
}
OrderedJSON CCAPICurrentDirectory::encodeJSON() const {
    return CCAPIObjectWriter().put("name", name).put("path", path).take();
}

CCAPIBattery CCAPIBattery::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIBattery");
    // The list fills the members by position, in declaration order. All four are texts, so
    // swapping two entries would still compile and put, say, the kind into name.
    return {required<Text>(m, "name"), required<Text>(m, "kind"), required<Text>(m, "level"),
            required<Text>(m, "quality")};
}
OrderedJSON CCAPIBattery::encodeJSON() const {
    return CCAPIObjectWriter()
        .put("name", name)
        .put("kind", kind)
        .put("level", level)
        .put("quality", quality)
        .take();
}

CCAPIBatteryListItem CCAPIBatteryListItem::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIBatteryListItem");
    // position comes first, so the other four values sit one place later than in CCAPIBattery.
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
    // The answer is an object with the list under its one key, not a bare array.
    return {required<std::vector<CCAPIBatteryListItem>>(RecordCoding::object(json, "CCAPIBatteryList"),
                                                        "batterylist")};
}
OrderedJSON CCAPIBatteryList::encodeJSON() const {
    return CCAPIObjectWriter().put("batterylist", batteryList).take();
}

CCAPITemperature CCAPITemperature::decodeJSON(const JSONValue& json) {
    return {required<Text>(RecordCoding::object(json, "CCAPITemperature"), "status")};
}
OrderedJSON CCAPITemperature::encodeJSON() const {
    return CCAPIObjectWriter().put("status", status).take();
}

CCAPIPowerZoomStatus CCAPIPowerZoomStatus::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIPowerZoomStatus");
    // Braced values are evaluated from left to right, so status is read first and temperature
    // last. Swapping two bools such as lock and limit would compile unnoticed, while a text in a
    // bool's place would not compile.
    return {required<bool>(m, "status"),   required<Text>(m, "sw"),    required<bool>(m, "moving"),
            required<Text>(m, "location"), required<bool>(m, "equip"), required<bool>(m, "battery"),
            required<bool>(m, "lock"),     required<bool>(m, "limit"), required<Text>(m, "temperature")};
}
OrderedJSON CCAPIPowerZoomStatus::encodeJSON() const {
    // Puts the nine keys in the same order as the decoder reads them.
    return CCAPIObjectWriter()
        .put("status", status)
        .put("sw", sw)
        .put("moving", moving)
        .put("location", location)
        .put("equip", equip)
        .put("battery", battery)
        .put("lock", lock)
        .put("limit", limit)
        .put("temperature", temperature)
        .take();
}

} // namespace korvane
