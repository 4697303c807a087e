#include "KorvaneCCAPI/models/CCAPIContentInfo.h"

namespace korvane {

using RecordCoding::optional;
using RecordCoding::required;

CCAPIContentInfo CCAPIContentInfo::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIContentInfo");
    return {required<std::int64_t>(m, "filesize"), required<std::string>(m, "protect"),
            required<std::string>(m, "archive"),   required<std::string>(m, "rotate"),
            required<std::string>(m, "rating"),    required<std::string>(m, "lastmodifieddate"),
            optional<std::int64_t>(m, "playtime"), optional<std::string>(m, "hdr")};
}

OrderedJSON CCAPIContentInfo::encodeJSON() const {
    return CCAPIObjectWriter()
        .put("filesize", fileSize)
        .put("protect", protect)
        .put("archive", archive)
        .put("rotate", rotate)
        .put("rating", rating)
        .put("lastmodifieddate", lastModifiedDate)
        .putIfPresent("playtime", playTime)
        .putIfPresent("hdr", hdr)
        .take();
}

} // namespace korvane
