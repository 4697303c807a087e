#include "KorvaneCCAPI/models/CCAPIDeviceInformation.h"

namespace korvane {

using RecordCoding::optional;
using RecordCoding::required;

CCAPIDeviceInformation CCAPIDeviceInformation::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIDeviceInformation");
    return {required<std::string>(m, "manufacturer"), required<std::string>(m, "productname"),
            optional<std::string>(m, "guid"),         optional<std::string>(m, "serialnumber"),
            optional<std::string>(m, "macaddress"),   optional<std::string>(m, "firmwareversion")};
}

OrderedJSON CCAPIDeviceInformation::encodeJSON() const {
    return CCAPIObjectWriter()
        .put("manufacturer", manufacturer)
        .put("productname", productName)
        .putIfPresent("guid", guid)
        .putIfPresent("serialnumber", serialNumber)
        .putIfPresent("macaddress", macAddress)
        .putIfPresent("firmwareversion", firmwareVersion)
        .take();
}

} // namespace korvane
