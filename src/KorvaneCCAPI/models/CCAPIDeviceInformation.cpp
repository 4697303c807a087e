/*
 * Converts the camera's description of itself to and from JSON, with one key table behind both
 * directions.
 */
#include "KorvaneCCAPI/models/CCAPIDeviceInformation.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

// Only the manufacturer and product name are required; the other four keys may be missing. Code
// that identifies a camera by guid or serialNumber must therefore cope with having neither.
constexpr auto deviceInformationFields =
    CCAPIFieldTable<CCAPIDeviceInformation>("CCAPIDeviceInformation")
        .required("manufacturer", &CCAPIDeviceInformation::manufacturer)
        .required("productname", &CCAPIDeviceInformation::productName)
        .optional("guid", &CCAPIDeviceInformation::guid)
        .optional("serialnumber", &CCAPIDeviceInformation::serialNumber)
        .optional("macaddress", &CCAPIDeviceInformation::macAddress)
        .optional("firmwareversion", &CCAPIDeviceInformation::firmwareVersion);

} // namespace

CCAPIDeviceInformation CCAPIDeviceInformation::decodeJSON(const JSONValue& json) {
    return deviceInformationFields.decode(json);
}

OrderedJSON CCAPIDeviceInformation::encodeJSON() const {
    return deviceInformationFields.encode(*this);
}

} // namespace korvane
