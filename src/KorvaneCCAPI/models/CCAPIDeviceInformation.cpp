#include "KorvaneCCAPI/models/CCAPIDeviceInformation.h"

#include <limits>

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

CCAPIStorage CCAPIStorage::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIStorage");
    return {required<std::string>(m, "name"),
            optional<std::string>(m, "path"),
            optional<std::string>(m, "url"),
            optional<std::string>(m, "accesscapability"),
            optional<std::int64_t>(m, "maxsize"),
            optional<std::int64_t>(m, "spacesize"),
            optional<std::int64_t>(m, "contentsnumber")};
}

OrderedJSON CCAPIStorage::encodeJSON() const {
    return CCAPIObjectWriter()
        .put("name", name)
        .putIfPresent("path", path)
        .putIfPresent("url", url)
        .putIfPresent("accesscapability", accessCapability)
        .putIfPresent("maxsize", maxSize)
        .putIfPresent("spacesize", spaceSize)
        .putIfPresent("contentsnumber", contentsNumber)
        .take();
}

std::optional<std::string> CCAPIStorage::pathOrURL() const {
    return path ? path : url;
}

CCAPIStorageList CCAPIStorageList::decodeJSON(const JSONValue& json) {
    return {
        required<std::vector<CCAPIStorage>>(RecordCoding::object(json, "CCAPIStorageList"), "storagelist")};
}

OrderedJSON CCAPIStorageList::encodeJSON() const {
    return CCAPIObjectWriter().put("storagelist", storageList).take();
}

CCAPILens CCAPILens::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPILens");
    return {optional<std::string>(m, "name"), optional<bool>(m, "mount")};
}

OrderedJSON CCAPILens::encodeJSON() const {
    return CCAPIObjectWriter().putIfPresent("name", name).putIfPresent("mount", mount).take();
}

CCAPIRootEndpoint CCAPIRootEndpoint::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIRootEndpoint");
    return {optional<std::string>(m, "path"), optional<std::string>(m, "url"), optional<bool>(m, "get"),
            optional<bool>(m, "post"),        optional<bool>(m, "put"),        optional<bool>(m, "delete")};
}

OrderedJSON CCAPIRootEndpoint::encodeJSON() const {
    return CCAPIObjectWriter()
        .putIfPresent("path", path)
        .putIfPresent("url", url)
        .putIfPresent("get", get)
        .putIfPresent("post", post)
        .putIfPresent("put", put)
        .putIfPresent("delete", delete_)
        .take();
}

std::optional<std::string> CCAPIRootEndpoint::pathOrURL() const {
    return path ? path : url;
}

std::optional<std::string> CCAPIConnectionSnapshot::lensName() const {
    if (lens && lens->name && !lens->name->empty())
        return lens->name;
    return std::nullopt;
}

std::int64_t CCAPIConnectionSnapshot::totalContentsNumber() const {
    std::int64_t total = 0;
    for (const auto& entry : storage) {
        std::int64_t count = entry.contentsNumber.value_or(0);
        if (__builtin_add_overflow(total, count, &total))
            total = count > 0 ? std::numeric_limits<std::int64_t>::max()
                              : std::numeric_limits<std::int64_t>::min();
    }
    return total;
}

} // namespace korvane
