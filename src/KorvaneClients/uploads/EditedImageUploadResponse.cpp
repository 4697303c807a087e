/*
 * Maps the answer to an edited picture to and from JSON through one field table, so that both
 * directions share the same keys and the same optional fields.
 */
#include "KorvaneClients/uploads/EditedImageUploadResponse.h"

#include "KorvaneCore/json/RecordCoding.h"

namespace korvane {

namespace {

// The keys are camel case, so an answer in snake case must have its keys converted before
// decoding, as EditedImageUploadService does.
constexpr auto editedImageUploadResponseFields =
    RecordCoding::FieldTable<EditedImageUploadResponse>("EditedImageUploadResponse")
        .optional("editedImageId", &EditedImageUploadResponse::editedImageId)
        .required("imageId", &EditedImageUploadResponse::imageId)
        .optional("s3Key", &EditedImageUploadResponse::s3Key)
        .required("success", &EditedImageUploadResponse::success)
        .optional("error", &EditedImageUploadResponse::error);

} // namespace

JSONValue JSONCoder<EditedImageUploadResponse>::encode(const EditedImageUploadResponse& value) {
    return editedImageUploadResponseFields.encode(value);
}

EditedImageUploadResponse JSONCoder<EditedImageUploadResponse>::decode(const JSONValue& value) {
    return editedImageUploadResponseFields.decode(value);
}

} // namespace korvane
