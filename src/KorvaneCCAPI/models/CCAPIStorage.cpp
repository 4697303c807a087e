#include "KorvaneCCAPI/models/CCAPIStorage.h"

namespace korvane {

using RecordCoding::optional;
using RecordCoding::required;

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

} // namespace korvane
