#include "KorvaneCCAPI/models/CCAPIRootEndpoint.h"

namespace korvane {

using RecordCoding::optional;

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

} // namespace korvane
