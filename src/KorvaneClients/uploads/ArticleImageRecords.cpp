/*
 * Maps the article image records to JSON and back, one field table per record. Each coder hands
 * both directions to the same table, so encoding writes the keys that decoding looks for. The
 * tables are the only place where keys and members meet: a member added to a record is neither
 * written nor read until it is listed here. They are constexpr and thus ready before any dynamic
 * initialisation, so the coders can be used from static initialisers too.
 */
#include "KorvaneClients/uploads/ArticleImageRecords.h"

#include "KorvaneCore/json/RecordCoding.h"

namespace korvane {

using RecordCoding::FieldTable;

namespace {

// The quoted names are the JSON keys, and the member pointers tie them to the record. Renaming a
// member leaves the JSON as it is; changing a quoted name changes what the other side must send or
// accept.
constexpr auto articleImagePresignRequestFields =
    FieldTable<ArticleImagePresignRequest>("ArticleImagePresignRequest")
        .required("filename", &ArticleImagePresignRequest::filename)
        .required("mimeType", &ArticleImagePresignRequest::mimeType)
        .required("sizeBytes", &ArticleImagePresignRequest::sizeBytes);
// Keys are camelCase here, so JSON with snake_case keys such as "upload_url" has to be converted
// before it is decoded.
constexpr auto articleImageUploadTargetFields =
    FieldTable<ArticleImageUploadTarget>("ArticleImageUploadTarget")
        .required("articleImageId", &ArticleImageUploadTarget::articleImageId)
        .required("uploadUrl", &ArticleImageUploadTarget::uploadUrl)
        .required("s3Key", &ArticleImageUploadTarget::s3Key)
        .required("contentType", &ArticleImageUploadTarget::contentType)
        .required("expiresAt", &ArticleImageUploadTarget::expiresAt);
// "articleImageId" and "s3Key" have the same spelling as in the upload target, so the two tables
// must change together if those keys do. Dimensions and blurhash are optional entries, so a
// confirmation can be made without them.
constexpr auto articleImageConfirmRequestFields =
    FieldTable<ArticleImageConfirmRequest>("ArticleImageConfirmRequest")
        .required("articleImageId", &ArticleImageConfirmRequest::articleImageId)
        .required("s3Key", &ArticleImageConfirmRequest::s3Key)
        .optional("width", &ArticleImageConfirmRequest::width)
        .optional("height", &ArticleImageConfirmRequest::height)
        .optional("blurhash", &ArticleImageConfirmRequest::blurhash);
// The identifier's key is plain "id" here, not "articleImageId" as in the tables above. The size
// is required although width, height and blurhash are not.
constexpr auto articleImageSummaryResponseFields =
    FieldTable<ArticleImageSummaryResponse>("ArticleImageSummaryResponse")
        .required("id", &ArticleImageSummaryResponse::id)
        .required("filename", &ArticleImageSummaryResponse::filename)
        .required("url", &ArticleImageSummaryResponse::url)
        .optional("width", &ArticleImageSummaryResponse::width)
        .optional("height", &ArticleImageSummaryResponse::height)
        .optional("blurhash", &ArticleImageSummaryResponse::blurhash)
        .required("sizeBytes", &ArticleImageSummaryResponse::sizeBytes)
        .required("createdAt", &ArticleImageSummaryResponse::createdAt);

} // namespace

// The coders add no checks of their own; whatever a table does with a missing or ill-typed field
// is what the caller sees.
JSONValue JSONCoder<ArticleImagePresignRequest>::encode(const ArticleImagePresignRequest& value) {
    return articleImagePresignRequestFields.encode(value);
}
ArticleImagePresignRequest JSONCoder<ArticleImagePresignRequest>::decode(const JSONValue& value) {
    return articleImagePresignRequestFields.decode(value);
}

JSONValue JSONCoder<ArticleImageUploadTarget>::encode(const ArticleImageUploadTarget& value) {
    return articleImageUploadTargetFields.encode(value);
}
ArticleImageUploadTarget JSONCoder<ArticleImageUploadTarget>::decode(const JSONValue& value) {
    return articleImageUploadTargetFields.decode(value);
}

JSONValue JSONCoder<ArticleImageConfirmRequest>::encode(const ArticleImageConfirmRequest& value) {
    return articleImageConfirmRequestFields.encode(value);
}
ArticleImageConfirmRequest JSONCoder<ArticleImageConfirmRequest>::decode(const JSONValue& value) {
    return articleImageConfirmRequestFields.decode(value);
}

JSONValue JSONCoder<ArticleImageSummaryResponse>::encode(const ArticleImageSummaryResponse& value) {
    return articleImageSummaryResponseFields.encode(value);
}
ArticleImageSummaryResponse JSONCoder<ArticleImageSummaryResponse>::decode(const JSONValue& value) {
    return articleImageSummaryResponseFields.decode(value);
}

} // namespace korvane
