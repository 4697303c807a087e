#include "KorvaneCCAPI/models/CCAPIContentsNumber.h"

namespace korvane {

using RecordCoding::required;

CCAPIContentsNumber CCAPIContentsNumber::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIContentsNumber");
    return {required<std::int64_t>(m, "contentsnumber"), required<std::int64_t>(m, "pagenumber")};
}

OrderedJSON CCAPIContentsNumber::encodeJSON() const {
    return CCAPIObjectWriter().put("contentsnumber", contentsNumber).put("pagenumber", pageNumber).take();
}

} // namespace korvane
