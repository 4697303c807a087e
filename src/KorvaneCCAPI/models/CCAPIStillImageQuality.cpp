#include "KorvaneCCAPI/models/CCAPIStillImageQuality.h"

namespace korvane {

using RecordCoding::optional;
using Text = std::string;

CCAPIStillImageQuality CCAPIStillImageQuality::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIStillImageQuality");
    return {optional<Text>(m, "raw"), optional<Text>(m, "jpeg"), optional<Text>(m, "heif")};
}

OrderedJSON CCAPIStillImageQuality::encodeJSON() const {
    return CCAPIObjectWriter()
        .putIfPresent("raw", raw)
        .putIfPresent("jpeg", jpeg)
        .putIfPresent("heif", heif)
        .take();
}

} // namespace korvane
