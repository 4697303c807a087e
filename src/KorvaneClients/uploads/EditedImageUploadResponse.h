#pragma once

#include "KorvaneCore/json/JSONValue.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// The data of the service's answer to an edited picture.
struct EditedImageUploadResponse {
    std::optional<std::int64_t> editedImageId;
    std::int64_t imageId = 0;
    std::optional<std::string> s3Key;
    bool success = false;
    std::optional<std::string> error;

    bool operator==(const EditedImageUploadResponse&) const = default;
};

// The same answer as the shared REST client's edited upload reads it.
using EditedUploadResponse = EditedImageUploadResponse;

template <> struct JSONCoder<EditedImageUploadResponse> {
    static JSONValue encode(const EditedImageUploadResponse& value);
    static EditedImageUploadResponse decode(const JSONValue& value);
};

} // namespace korvane
