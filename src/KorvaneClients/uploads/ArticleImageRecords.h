#pragma once

#include "KorvaneCore/json/JSONValue.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// The records of an article picture's upload, by their keys on the wire (lower camel case, as
// written; optional fields without a value are left out of requests).

struct ArticleImagePresignRequest {
    std::string filename;
    std::string mimeType; // always "image/jpeg"
    std::int64_t sizeBytes = 0;

    bool operator==(const ArticleImagePresignRequest&) const = default;
};

struct ArticleImageUploadTarget {
    std::int32_t articleImageId = 0;
    std::string uploadUrl;
    std::string s3Key;
    std::string contentType;
    std::string expiresAt; // as the service writes it; not read

    bool operator==(const ArticleImageUploadTarget&) const = default;
};

struct ArticleImageConfirmRequest {
    std::int32_t articleImageId = 0;
    std::string s3Key;
    std::optional<std::int64_t> width;
    std::optional<std::int64_t> height;
    std::optional<std::string> blurhash;

    bool operator==(const ArticleImageConfirmRequest&) const = default;
};

struct ArticleImageSummaryResponse {
    std::int32_t id = 0;
    std::string filename;
    std::string url;
    std::optional<std::int64_t> width;
    std::optional<std::int64_t> height;
    std::optional<std::string> blurhash;
    std::int64_t sizeBytes = 0;
    std::int64_t createdAt = 0; // passed on as the service sends it

    bool operator==(const ArticleImageSummaryResponse&) const = default;
};

template <> struct JSONCoder<ArticleImagePresignRequest> {
    static JSONValue encode(const ArticleImagePresignRequest& value);
    static ArticleImagePresignRequest decode(const JSONValue& value);
};
template <> struct JSONCoder<ArticleImageUploadTarget> {
    static JSONValue encode(const ArticleImageUploadTarget& value);
    static ArticleImageUploadTarget decode(const JSONValue& value);
};
template <> struct JSONCoder<ArticleImageConfirmRequest> {
    static JSONValue encode(const ArticleImageConfirmRequest& value);
    static ArticleImageConfirmRequest decode(const JSONValue& value);
};
template <> struct JSONCoder<ArticleImageSummaryResponse> {
    static JSONValue encode(const ArticleImageSummaryResponse& value);
    static ArticleImageSummaryResponse decode(const JSONValue& value);
};

} // namespace korvane
