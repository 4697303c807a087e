#include "KorvaneCCAPI/models/CCAPILiveViewUnit.h"

namespace korvane {

CCAPILiveViewUnit CCAPILiveViewUnit::fromStreamUnit(std::uint8_t type, std::string payload) {
    switch (type) {
    case 0:
        return image(std::move(payload));
    case 1:
        return info(std::move(payload));
    default:
        return other(type, std::move(payload));
    }
}

std::optional<std::string> CCAPILiveViewUnit::imageData() const {
    if (kind != Case::image) {
        return std::nullopt;
    }
    return payload;
}

std::optional<CCAPILiveViewIncidental> CCAPILiveViewUnit::incidental() const {
    if (kind != Case::info || isOversizedInfo()) {
        return std::nullopt;
    }
    return RecordCoding::tryDecodeBytes<CCAPILiveViewIncidental>(payload);
}

} // namespace korvane
