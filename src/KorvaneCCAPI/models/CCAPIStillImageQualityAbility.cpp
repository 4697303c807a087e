#include "KorvaneCCAPI/models/CCAPIStillImageQualityAbility.h"

namespace korvane {

using RecordCoding::optional;
using Texts = std::vector<std::string>;

CCAPIStillImageQualityAbility CCAPIStillImageQualityAbility::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIStillImageQualityAbility");
    return {optional<Texts>(m, "raw"), optional<Texts>(m, "jpeg"), optional<Texts>(m, "heif")};
}

OrderedJSON CCAPIStillImageQualityAbility::encodeJSON() const {
    return CCAPIObjectWriter()
        .putIfPresent("raw", raw)
        .putIfPresent("jpeg", jpeg)
        .putIfPresent("heif", heif)
        .take();
}

} // namespace korvane
