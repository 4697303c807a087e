#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// The count of a folder's contents and of its listing's pages.
struct CCAPIContentsNumber {
    std::int64_t contentsNumber = 0;
    std::int64_t pageNumber = 0;

    static CCAPIContentsNumber decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIContentsNumber&) const = default;
};

// What the camera says about one file; its texts are kept as the camera wrote them.
struct CCAPIContentInfo {
    std::int64_t fileSize = 0;
    std::string protect;
    std::string archive;
    std::string rotate;
    std::string rating;
    std::string lastModifiedDate;
    std::optional<std::int64_t> playTime;
    std::optional<std::string> hdr;

    static CCAPIContentInfo decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIContentInfo&) const = default;
};

// The body of a change of a file that carries one text (rotate, protect, archive, rating,
// xmp_description).
struct CCAPIModifyContentValueRequest {
    std::string action;
    std::string value;

    static CCAPIModifyContentValueRequest decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIModifyContentValueRequest&) const = default;
};

} // namespace korvane
