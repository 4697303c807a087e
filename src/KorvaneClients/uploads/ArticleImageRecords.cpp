#include "KorvaneClients/uploads/ArticleImageRecords.h"

#include "KorvaneCore/json/RecordCoding.h"

namespace korvane {

using namespace RecordCoding;

JSONValue JSONCoder<ArticleImagePresignRequest>::encode(const ArticleImagePresignRequest& value) {
    JSONValue::Object out;
    put(out, "filename", value.filename);
    put(out, "mimeType", value.mimeType);
    put(out, "sizeBytes", value.sizeBytes);
    return out;
}

ArticleImagePresignRequest JSONCoder<ArticleImagePresignRequest>::decode(const JSONValue& value) {
    const auto& in = object(value, "ArticleImagePresignRequest");
    return {required<std::string>(in, "filename"), required<std::string>(in, "mimeType"),
            required<std::int64_t>(in, "sizeBytes")};
}

JSONValue JSONCoder<ArticleImageUploadTarget>::encode(const ArticleImageUploadTarget& value) {
    JSONValue::Object out;
    put(out, "articleImageId", value.articleImageId);
    put(out, "uploadUrl", value.uploadUrl);
    put(out, "s3Key", value.s3Key);
    put(out, "contentType", value.contentType);
    put(out, "expiresAt", value.expiresAt);
    return out;
}

ArticleImageUploadTarget JSONCoder<ArticleImageUploadTarget>::decode(const JSONValue& value) {
    const auto& in = object(value, "ArticleImageUploadTarget");
    return {required<std::int32_t>(in, "articleImageId"), required<std::string>(in, "uploadUrl"),
            required<std::string>(in, "s3Key"), required<std::string>(in, "contentType"),
            required<std::string>(in, "expiresAt")};
}

JSONValue JSONCoder<ArticleImageConfirmRequest>::encode(const ArticleImageConfirmRequest& value) {
    JSONValue::Object out;
    put(out, "articleImageId", value.articleImageId);
    put(out, "s3Key", value.s3Key);
    putIfPresent(out, "width", value.width);
    putIfPresent(out, "height", value.height);
    putIfPresent(out, "blurhash", value.blurhash);
    return out;
}

ArticleImageConfirmRequest JSONCoder<ArticleImageConfirmRequest>::decode(const JSONValue& value) {
    const auto& in = object(value, "ArticleImageConfirmRequest");
    return {required<std::int32_t>(in, "articleImageId"), required<std::string>(in, "s3Key"),
            optional<std::int64_t>(in, "width"), optional<std::int64_t>(in, "height"),
            optional<std::string>(in, "blurhash")};
}

JSONValue JSONCoder<ArticleImageSummaryResponse>::encode(const ArticleImageSummaryResponse& value) {
    JSONValue::Object out;
    put(out, "id", value.id);
    put(out, "filename", value.filename);
    put(out, "url", value.url);
    putIfPresent(out, "width", value.width);
    putIfPresent(out, "height", value.height);
    putIfPresent(out, "blurhash", value.blurhash);
    put(out, "sizeBytes", value.sizeBytes);
    put(out, "createdAt", value.createdAt);
    return out;
}

ArticleImageSummaryResponse JSONCoder<ArticleImageSummaryResponse>::decode(const JSONValue& value) {
    const auto& in = object(value, "ArticleImageSummaryResponse");
    return {required<std::int32_t>(in, "id"),        required<std::string>(in, "filename"),
            required<std::string>(in, "url"),        optional<std::int64_t>(in, "width"),
            optional<std::int64_t>(in, "height"),    optional<std::string>(in, "blurhash"),
            required<std::int64_t>(in, "sizeBytes"), required<std::int64_t>(in, "createdAt")};
}

} // namespace korvane
