#include "KorvaneClients/uploads/EditedImageUploadResponse.h"

#include "KorvaneCore/json/RecordCoding.h"

namespace korvane {

using namespace RecordCoding;

JSONValue JSONCoder<EditedImageUploadResponse>::encode(const EditedImageUploadResponse& value) {
    JSONValue::Object out;
    putIfPresent(out, "editedImageId", value.editedImageId);
    put(out, "imageId", value.imageId);
    putIfPresent(out, "s3Key", value.s3Key);
    put(out, "success", value.success);
    putIfPresent(out, "error", value.error);
    return out;
}

EditedImageUploadResponse JSONCoder<EditedImageUploadResponse>::decode(const JSONValue& value) {
    const auto& in = object(value, "EditedImageUploadResponse");
    return {optional<std::int64_t>(in, "editedImageId"), required<std::int64_t>(in, "imageId"),
            optional<std::string>(in, "s3Key"), required<bool>(in, "success"),
            optional<std::string>(in, "error")};
}

} // namespace korvane
