#include "KorvaneCCAPI/models/CCAPIRootEndpoint.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

constexpr auto rootEndpointFields = CCAPIFieldTable<CCAPIRootEndpoint>("CCAPIRootEndpoint")
                                        .optional("path", &CCAPIRootEndpoint::path)
                                        .optional("url", &CCAPIRootEndpoint::url)
                                        .optional("get", &CCAPIRootEndpoint::get)
                                        .optional("post", &CCAPIRootEndpoint::post)
                                        .optional("put", &CCAPIRootEndpoint::put)
                                        .optional("delete", &CCAPIRootEndpoint::delete_);

} // namespace

CCAPIRootEndpoint CCAPIRootEndpoint::decodeJSON(const JSONValue& json) {
    return rootEndpointFields.decode(json);
}

OrderedJSON CCAPIRootEndpoint::encodeJSON() const {
    return rootEndpointFields.encode(*this);
}

std::optional<std::string> CCAPIRootEndpoint::pathOrURL() const {
    return path ? path : url;
}

} // namespace korvane
