#include "KorvaneClients/video/VideoUploadMessages.h"

#include "KorvaneCore/json/RecordCoding.h"

namespace korvane {

using namespace RecordCoding;

JSONValue JSONCoder<VideoUploadInitRequest>::encode(const VideoUploadInitRequest& value) {
    JSONValue::Object out;
    put(out, "filename", value.filename);
    put(out, "sizeBytes", value.sizeBytes);
    put(out, "mimeType", value.mimeType);
    put(out, "durationSeconds", value.durationSeconds);
    put(out, "width", value.width);
    put(out, "height", value.height);
    put(out, "containerFormat", value.containerFormat);
    put(out, "videoCodec", value.videoCodec);
    put(out, "hasAudio", value.hasAudio);
    putIfPresent(out, "audioCodec", value.audioCodec);
    putIfPresent(out, "audioLanguage", value.audioLanguage);
    putIfPresent(out, "bitrateBps", value.bitrateBps);
    putIfPresent(out, "frameRate", value.frameRate);
    putIfPresent(out, "recordedAt", value.recordedAt);
    return out;
}

VideoUploadInitRequest JSONCoder<VideoUploadInitRequest>::decode(const JSONValue& value) {
    const auto& in = object(value, "VideoUploadInitRequest");
    VideoUploadInitRequest out;
    out.filename = required<std::string>(in, "filename");
    out.sizeBytes = required<std::int64_t>(in, "sizeBytes");
    out.mimeType = required<std::string>(in, "mimeType");
    out.durationSeconds = required<double>(in, "durationSeconds");
    out.width = required<std::int64_t>(in, "width");
    out.height = required<std::int64_t>(in, "height");
    out.containerFormat = required<std::string>(in, "containerFormat");
    out.videoCodec = required<std::string>(in, "videoCodec");
    out.hasAudio = required<bool>(in, "hasAudio");
    out.audioCodec = optional<std::string>(in, "audioCodec");
    out.audioLanguage = optional<std::string>(in, "audioLanguage");
    out.bitrateBps = optional<std::int64_t>(in, "bitrateBps");
    out.frameRate = optional<double>(in, "frameRate");
    out.recordedAt = optional<std::string>(in, "recordedAt");
    return out;
}

JSONValue JSONCoder<VideoUploadPlan>::encode(const VideoUploadPlan& value) {
    JSONValue::Object out;
    put(out, "videoId", value.videoId);
    put(out, "s3Key", value.s3Key);
    put(out, "partSizeBytes", value.partSizeBytes);
    put(out, "partCount", value.partCount);
    put(out, "contentType", value.contentType);
    return out;
}

VideoUploadPlan JSONCoder<VideoUploadPlan>::decode(const JSONValue& value) {
    const auto& in = object(value, "VideoUploadPlan");
    VideoUploadPlan out;
    out.videoId = required<std::int64_t>(in, "videoId");
    out.s3Key = required<std::string>(in, "s3Key");
    out.partSizeBytes = required<std::int64_t>(in, "partSizeBytes");
    out.partCount = required<std::int64_t>(in, "partCount");
    out.contentType = required<std::string>(in, "contentType");
    return out;
}

JSONValue JSONCoder<VideoPartURLsRequest>::encode(const VideoPartURLsRequest& value) {
    JSONValue::Object out;
    put(out, "partNumbers", value.partNumbers);
    return out;
}

VideoPartURLsRequest JSONCoder<VideoPartURLsRequest>::decode(const JSONValue& value) {
    const auto& in = object(value, "VideoPartURLsRequest");
    VideoPartURLsRequest out;
    out.partNumbers = required<std::vector<std::int64_t>>(in, "partNumbers");
    return out;
}

JSONValue JSONCoder<VideoPartURL>::encode(const VideoPartURL& value) {
    JSONValue::Object out;
    put(out, "partNumber", value.partNumber);
    put(out, "url", value.url);
    put(out, "expiresAt", value.expiresAt);
    return out;
}

VideoPartURL JSONCoder<VideoPartURL>::decode(const JSONValue& value) {
    const auto& in = object(value, "VideoPartURL");
    VideoPartURL out;
    out.partNumber = required<std::int64_t>(in, "partNumber");
    out.url = required<std::string>(in, "url");
    out.expiresAt = required<std::string>(in, "expiresAt");
    return out;
}

JSONValue JSONCoder<VideoPartURLsResponse>::encode(const VideoPartURLsResponse& value) {
    JSONValue::Object out;
    put(out, "parts", value.parts);
    return out;
}

VideoPartURLsResponse JSONCoder<VideoPartURLsResponse>::decode(const JSONValue& value) {
    const auto& in = object(value, "VideoPartURLsResponse");
    VideoPartURLsResponse out;
    out.parts = required<std::vector<VideoPartURL>>(in, "parts");
    return out;
}

JSONValue JSONCoder<VideoCompletedPart>::encode(const VideoCompletedPart& value) {
    JSONValue::Object out;
    put(out, "partNumber", value.partNumber);
    put(out, "etag", value.etag);
    return out;
}

VideoCompletedPart JSONCoder<VideoCompletedPart>::decode(const JSONValue& value) {
    const auto& in = object(value, "VideoCompletedPart");
    VideoCompletedPart out;
    out.partNumber = required<std::int64_t>(in, "partNumber");
    out.etag = required<std::string>(in, "etag");
    return out;
}

JSONValue JSONCoder<VideoCompleteRequest>::encode(const VideoCompleteRequest& value) {
    JSONValue::Object out;
    put(out, "parts", value.parts);
    return out;
}

VideoCompleteRequest JSONCoder<VideoCompleteRequest>::decode(const JSONValue& value) {
    const auto& in = object(value, "VideoCompleteRequest");
    VideoCompleteRequest out;
    out.parts = required<std::vector<VideoCompletedPart>>(in, "parts");
    return out;
}

JSONValue JSONCoder<VideoThumbnailPresignRequest>::encode(const VideoThumbnailPresignRequest& value) {
    JSONValue::Object out;
    put(out, "mimeType", value.mimeType);
    put(out, "sizeBytes", value.sizeBytes);
    return out;
}

VideoThumbnailPresignRequest JSONCoder<VideoThumbnailPresignRequest>::decode(const JSONValue& value) {
    const auto& in = object(value, "VideoThumbnailPresignRequest");
    VideoThumbnailPresignRequest out;
    out.mimeType = required<std::string>(in, "mimeType");
    out.sizeBytes = required<std::int64_t>(in, "sizeBytes");
    return out;
}

JSONValue JSONCoder<VideoThumbnailTarget>::encode(const VideoThumbnailTarget& value) {
    JSONValue::Object out;
    put(out, "uploadUrl", value.uploadUrl);
    put(out, "s3Key", value.s3Key);
    put(out, "contentType", value.contentType);
    put(out, "expiresAt", value.expiresAt);
    return out;
}

VideoThumbnailTarget JSONCoder<VideoThumbnailTarget>::decode(const JSONValue& value) {
    const auto& in = object(value, "VideoThumbnailTarget");
    VideoThumbnailTarget out;
    out.uploadUrl = required<std::string>(in, "uploadUrl");
    out.s3Key = required<std::string>(in, "s3Key");
    out.contentType = required<std::string>(in, "contentType");
    out.expiresAt = required<std::string>(in, "expiresAt");
    return out;
}

JSONValue JSONCoder<VideoThumbnailConfirmRequest>::encode(const VideoThumbnailConfirmRequest& value) {
    JSONValue::Object out;
    put(out, "s3Key", value.s3Key);
    putIfPresent(out, "blurhash", value.blurhash);
    return out;
}

VideoThumbnailConfirmRequest JSONCoder<VideoThumbnailConfirmRequest>::decode(const JSONValue& value) {
    const auto& in = object(value, "VideoThumbnailConfirmRequest");
    VideoThumbnailConfirmRequest out;
    out.s3Key = required<std::string>(in, "s3Key");
    out.blurhash = optional<std::string>(in, "blurhash");
    return out;
}

JSONValue JSONCoder<VideoAudioChunkDescriptor>::encode(const VideoAudioChunkDescriptor& value) {
    JSONValue::Object out;
    put(out, "index", value.index);
    put(out, "sizeBytes", value.sizeBytes);
    put(out, "startSeconds", value.startSeconds);
    put(out, "endSeconds", value.endSeconds);
    return out;
}

VideoAudioChunkDescriptor JSONCoder<VideoAudioChunkDescriptor>::decode(const JSONValue& value) {
    const auto& in = object(value, "VideoAudioChunkDescriptor");
    VideoAudioChunkDescriptor out;
    out.index = required<std::int64_t>(in, "index");
    out.sizeBytes = required<std::int64_t>(in, "sizeBytes");
    out.startSeconds = required<double>(in, "startSeconds");
    out.endSeconds = required<double>(in, "endSeconds");
    return out;
}

JSONValue JSONCoder<VideoAudioManifestRequest>::encode(const VideoAudioManifestRequest& value) {
    JSONValue::Object out;
    put(out, "mimeType", value.mimeType);
    put(out, "chunks", value.chunks);
    return out;
}

VideoAudioManifestRequest JSONCoder<VideoAudioManifestRequest>::decode(const JSONValue& value) {
    const auto& in = object(value, "VideoAudioManifestRequest");
    VideoAudioManifestRequest out;
    out.mimeType = required<std::string>(in, "mimeType");
    out.chunks = required<std::vector<VideoAudioChunkDescriptor>>(in, "chunks");
    return out;
}

JSONValue JSONCoder<VideoAudioChunkTarget>::encode(const VideoAudioChunkTarget& value) {
    JSONValue::Object out;
    put(out, "index", value.index);
    put(out, "uploadUrl", value.uploadUrl);
    put(out, "s3Key", value.s3Key);
    put(out, "contentType", value.contentType);
    put(out, "expiresAt", value.expiresAt);
    return out;
}

VideoAudioChunkTarget JSONCoder<VideoAudioChunkTarget>::decode(const JSONValue& value) {
    const auto& in = object(value, "VideoAudioChunkTarget");
    VideoAudioChunkTarget out;
    out.index = required<std::int64_t>(in, "index");
    out.uploadUrl = required<std::string>(in, "uploadUrl");
    out.s3Key = required<std::string>(in, "s3Key");
    out.contentType = required<std::string>(in, "contentType");
    out.expiresAt = required<std::string>(in, "expiresAt");
    return out;
}

JSONValue JSONCoder<VideoAudioPresignResponse>::encode(const VideoAudioPresignResponse& value) {
    JSONValue::Object out;
    put(out, "chunks", value.chunks);
    return out;
}

VideoAudioPresignResponse JSONCoder<VideoAudioPresignResponse>::decode(const JSONValue& value) {
    const auto& in = object(value, "VideoAudioPresignResponse");
    VideoAudioPresignResponse out;
    out.chunks = required<std::vector<VideoAudioChunkTarget>>(in, "chunks");
    return out;
}

JSONValue JSONCoder<VideoAudioConfirmResponse>::encode(const VideoAudioConfirmResponse& value) {
    JSONValue::Object out;
    put(out, "videoId", value.videoId);
    put(out, "chunkCount", value.chunkCount);
    put(out, "sizeBytes", value.sizeBytes);
    return out;
}

VideoAudioConfirmResponse JSONCoder<VideoAudioConfirmResponse>::decode(const JSONValue& value) {
    const auto& in = object(value, "VideoAudioConfirmResponse");
    VideoAudioConfirmResponse out;
    out.videoId = required<std::int64_t>(in, "videoId");
    out.chunkCount = required<std::int64_t>(in, "chunkCount");
    out.sizeBytes = required<std::int64_t>(in, "sizeBytes");
    return out;
}

JSONValue JSONCoder<VideoUploadResult>::encode(const VideoUploadResult& value) {
    JSONValue::Object out;
    put(out, "id", value.id);
    put(out, "title", value.title);
    put(out, "filename", value.filename);
    put(out, "sizeBytes", value.sizeBytes);
    put(out, "mimeType", value.mimeType);
    put(out, "status", value.status);
    putIfPresent(out, "thumbnailUrl", value.thumbnailUrl);
    putIfPresent(out, "durationSeconds", value.durationSeconds);
    put(out, "createdAt", value.createdAt);
    return out;
}

VideoUploadResult JSONCoder<VideoUploadResult>::decode(const JSONValue& value) {
    const auto& in = object(value, "VideoUploadResult");
    VideoUploadResult out;
    out.id = required<std::int64_t>(in, "id");
    out.title = required<std::string>(in, "title");
    out.filename = required<std::string>(in, "filename");
    out.sizeBytes = required<std::int64_t>(in, "sizeBytes");
    out.mimeType = required<std::string>(in, "mimeType");
    out.status = required<std::string>(in, "status");
    out.thumbnailUrl = optional<std::string>(in, "thumbnailUrl");
    out.durationSeconds = optional<double>(in, "durationSeconds");
    out.createdAt = required<std::int64_t>(in, "createdAt");
    return out;
}

} // namespace korvane
