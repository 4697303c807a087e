/*
 * Turns the video upload records into JSON and back through constant field tables, which pair a
 * key on the wire with a member pointer. The JSONCoder functions at the end hand whole values to
 * their table, so the spelling of a key and whether it is required are decided in the tables
 * alone. VideoUploadInitRequest is the exception: two tables share one flat JSON object, and both
 * directions have to go through both of them.
 */
#include "KorvaneClients/video/VideoUploadMessages.h"

#include "KorvaneCore/json/ISO8601Date.h"
#include "KorvaneCore/json/RecordCoding.h"
#include "KorvaneCore/upload/RecordedTime.h"

namespace korvane {

namespace {

using RecordCoding::FieldTable;

// A recorded time as the announcement writes it; any internet date-time is read back.
struct AnnouncedTime {
    // The written form is fixed, so the text need not survive a round trip:
    // "2024-05-01T11:30:15+02:00" is read as the same moment but written again as
    // "2024-05-01T09:30:15Z".
    static JSONValue encode(RecordedTime::Date date) { return RecordedTime::format(date); }
    static RecordedTime::Date decode(const JSONValue& value) {
        const std::string* text = value.stringValue();
        // A value that is not a string gives a null pointer here and ends as an empty date, so it
        // fails with the same error as a string that does not parse.
        std::optional<RecordedTime::Date> date = text ? parseISO8601Date(*text) : std::nullopt;
        if (!date) {
            throw JSONValue::DecodingError("Expected to decode a date-time");
        }
        return *date;
    }
};

// The facts keep the place they had among the announcement's members, after its file's own.
const auto announcedFactsFields = FieldTable<VideoMetadata>("VideoUploadInitRequest")
                                      .required("durationSeconds", &VideoMetadata::durationSeconds)
                                      .required("width", &VideoMetadata::width)
                                      .required("height", &VideoMetadata::height)
                                      .required("containerFormat", &VideoMetadata::containerFormat)
                                      .required("videoCodec", &VideoMetadata::videoCodec)
                                      .required("hasAudio", &VideoMetadata::hasAudio)
                                      .optional("audioCodec", &VideoMetadata::audioCodec)
                                      .optional("audioLanguage", &VideoMetadata::audioLanguage)
                                      .optional("bitrateBps", &VideoMetadata::bitrateBps)
                                      .optional("frameRate", &VideoMetadata::frameRate)
                                      .codedOptional<AnnouncedTime>("recordedAt", &VideoMetadata::recordedAt);

// Holds the file's own members only. The metadata member has no entry, so decoding through this
// table alone leaves it at its defaults; the coder below fills it from announcedFactsFields.
const auto initRequestFields = FieldTable<VideoUploadInitRequest>("VideoUploadInitRequest")
                                   .required("filename", &VideoUploadInitRequest::filename)
                                   .required("sizeBytes", &VideoUploadInitRequest::sizeBytes)
                                   .required("mimeType", &VideoUploadInitRequest::mimeType);

// With every member required, an answer that lacks partCount or partSizeBytes fails to decode
// instead of yielding a plan that silently keeps the default 0.
const auto uploadPlanFields = FieldTable<VideoUploadPlan>("VideoUploadPlan")
                                  .required("videoId", &VideoUploadPlan::videoId)
                                  .required("s3Key", &VideoUploadPlan::s3Key)
                                  .required("partSizeBytes", &VideoUploadPlan::partSizeBytes)
                                  .required("partCount", &VideoUploadPlan::partCount)
                                  .required("contentType", &VideoUploadPlan::contentType);

// The numbers travel as an array inside an object, so asking for parts 1 and 2 is written as
// {"partNumbers":[1,2]}, not as a bare array.
const auto partURLsRequestFields = FieldTable<VideoPartURLsRequest>("VideoPartURLsRequest")
                                       .required("partNumbers", &VideoPartURLsRequest::partNumbers);

// Unlike recordedAt above, expiresAt has no date coder: it is taken as plain text, and a malformed
// time does not fail here.
const auto partURLFields = FieldTable<VideoPartURL>("VideoPartURL")
                               .required("partNumber", &VideoPartURL::partNumber)
                               .required("url", &VideoPartURL::url)
                               .required("expiresAt", &VideoPartURL::expiresAt);

// The elements are VideoPartURL records, so one part without its url makes the whole answer fail,
// not just that part.
const auto partURLsResponseFields = FieldTable<VideoPartURLsResponse>("VideoPartURLsResponse")
                                        .required("parts", &VideoPartURLsResponse::parts);

// The etag is carried as an ordinary string; quotes that belong to it are escaped in the JSON text
// and come back unchanged when it is read.
const auto completedPartFields = FieldTable<VideoCompletedPart>("VideoCompletedPart")
                                     .required("partNumber", &VideoCompletedPart::partNumber)
                                     .required("etag", &VideoCompletedPart::etag);

// Uses the same key "parts" as VideoPartURLsResponse, but the elements are of another record: a
// number and an etag here, a number, a url and an expiry there.
const auto completeRequestFields =
    FieldTable<VideoCompleteRequest>("VideoCompleteRequest").required("parts", &VideoCompleteRequest::parts);

// Describes the picture by type and size only; its bytes are no part of this record.
const auto thumbnailPresignFields = FieldTable<VideoThumbnailPresignRequest>("VideoThumbnailPresignRequest")
                                        .required("mimeType", &VideoThumbnailPresignRequest::mimeType)
                                        .required("sizeBytes", &VideoThumbnailPresignRequest::sizeBytes);

// Has the same keys as an audio chunk's target except for the index, as there is only one picture
// to place.
const auto thumbnailTargetFields = FieldTable<VideoThumbnailTarget>("VideoThumbnailTarget")
                                       .required("uploadUrl", &VideoThumbnailTarget::uploadUrl)
                                       .required("s3Key", &VideoThumbnailTarget::s3Key)
                                       .required("contentType", &VideoThumbnailTarget::contentType)
                                       .required("expiresAt", &VideoThumbnailTarget::expiresAt);

// Only s3Key has to be there: without a blurhash the request is {"s3Key":"..."}, with no null in
// its place.
const auto thumbnailConfirmFields = FieldTable<VideoThumbnailConfirmRequest>("VideoThumbnailConfirmRequest")
                                        .required("s3Key", &VideoThumbnailConfirmRequest::s3Key)
                                        .optional("blurhash", &VideoThumbnailConfirmRequest::blurhash);

// The times are doubles in seconds and the index and size are integers. The second chunk of a 2000
// second video cut every 900 seconds has index 1, startSeconds 900 and endSeconds 1800.
const auto audioChunkDescriptorFields =
    FieldTable<VideoAudioChunkDescriptor>("VideoAudioChunkDescriptor")
        .required("index", &VideoAudioChunkDescriptor::index)
        .required("sizeBytes", &VideoAudioChunkDescriptor::sizeBytes)
        .required("startSeconds", &VideoAudioChunkDescriptor::startSeconds)
        .required("endSeconds", &VideoAudioChunkDescriptor::endSeconds);

// The mimeType stands once beside the chunks and holds for all of them, since a chunk descriptor
// has no type of its own.
const auto audioManifestFields = FieldTable<VideoAudioManifestRequest>("VideoAudioManifestRequest")
                                     .required("mimeType", &VideoAudioManifestRequest::mimeType)
                                     .required("chunks", &VideoAudioManifestRequest::chunks);

// The index is required, so a decoded target always names its chunk and cannot fall back to 0,
// which would point at the first one.
const auto audioChunkTargetFields = FieldTable<VideoAudioChunkTarget>("VideoAudioChunkTarget")
                                        .required("index", &VideoAudioChunkTarget::index)
                                        .required("uploadUrl", &VideoAudioChunkTarget::uploadUrl)
                                        .required("s3Key", &VideoAudioChunkTarget::s3Key)
                                        .required("contentType", &VideoAudioChunkTarget::contentType)
                                        .required("expiresAt", &VideoAudioChunkTarget::expiresAt);

// The key "chunks" is shared with VideoAudioManifestRequest, but here it holds upload targets
// instead of descriptors, so the two tables are not interchangeable.
const auto audioPresignResponseFields = FieldTable<VideoAudioPresignResponse>("VideoAudioPresignResponse")
                                            .required("chunks", &VideoAudioPresignResponse::chunks);

// Answers totals only, a count and a size, with no list of the single chunks.
const auto audioConfirmResponseFields = FieldTable<VideoAudioConfirmResponse>("VideoAudioConfirmResponse")
                                            .required("videoId", &VideoAudioConfirmResponse::videoId)
                                            .required("chunkCount", &VideoAudioConfirmResponse::chunkCount)
                                            .required("sizeBytes", &VideoAudioConfirmResponse::sizeBytes);

// A video without a thumbnail or a known duration still decodes, because only those two keys may
// be missing. The createdAt key is read as an integer, not as date text like the expiresAt of the
// upload targets.
const auto uploadResultFields = FieldTable<VideoUploadResult>("VideoUploadResult")
                                    .required("id", &VideoUploadResult::id)
                                    .required("title", &VideoUploadResult::title)
                                    .required("filename", &VideoUploadResult::filename)
                                    .required("sizeBytes", &VideoUploadResult::sizeBytes)
                                    .required("mimeType", &VideoUploadResult::mimeType)
                                    .required("status", &VideoUploadResult::status)
                                    .optional("thumbnailUrl", &VideoUploadResult::thumbnailUrl)
                                    .optional("durationSeconds", &VideoUploadResult::durationSeconds)
                                    .required("createdAt", &VideoUploadResult::createdAt);

} // namespace

// Both tables write into one writer, which puts the facts beside the file's members instead of in
// a nested "metadata" object: filename, sizeBytes, mimeType, then durationSeconds, width and so
// on. Swapping the two writes would put the facts first.
JSONValue JSONCoder<VideoUploadInitRequest>::encode(const VideoUploadInitRequest& value) {
    RecordCoding::ObjectWriter writer;
    initRequestFields.write(writer, value);
    announcedFactsFields.write(writer, value.metadata);
    return writer.take();
}

// Both tables read the same whole object, and each passes over the keys that belong to the other.
// A missing key of either one fails the entire request.
VideoUploadInitRequest JSONCoder<VideoUploadInitRequest>::decode(const JSONValue& value) {
    VideoUploadInitRequest request = initRequestFields.decode(value);
    // Has to come after the first decode, which creates the request with default facts; this
    // replaces them as a whole.
    request.metadata = announcedFactsFields.decode(value);
    return request;
}

// Every other record is its table, both ways.
#define KORVANE_VIDEO_MESSAGE_CODER(Record, fields)                                                          \
    JSONValue JSONCoder<Record>::encode(const Record& value) {                                               \
        return fields.encode(value);                                                                         \
    }                                                                                                        \
    Record JSONCoder<Record>::decode(const JSONValue& value) {                                               \
        return fields.decode(value);                                                                         \
    }

// Each line defines the encode and decode that the header declares for that record. A new record
// needs its struct and JSONCoder specialisation there, a table above and a line here; without the
// line the declared functions have no definition and linking fails where they are used.
// VideoUploadInitRequest is not listed because its coder is written out above, and listing it
// would define it twice.
KORVANE_VIDEO_MESSAGE_CODER(VideoUploadPlan, uploadPlanFields)
KORVANE_VIDEO_MESSAGE_CODER(VideoPartURLsRequest, partURLsRequestFields)
KORVANE_VIDEO_MESSAGE_CODER(VideoPartURL, partURLFields)
KORVANE_VIDEO_MESSAGE_CODER(VideoPartURLsResponse, partURLsResponseFields)
KORVANE_VIDEO_MESSAGE_CODER(VideoCompletedPart, completedPartFields)
KORVANE_VIDEO_MESSAGE_CODER(VideoCompleteRequest, completeRequestFields)
KORVANE_VIDEO_MESSAGE_CODER(VideoThumbnailPresignRequest, thumbnailPresignFields)
KORVANE_VIDEO_MESSAGE_CODER(VideoThumbnailTarget, thumbnailTargetFields)
KORVANE_VIDEO_MESSAGE_CODER(VideoThumbnailConfirmRequest, thumbnailConfirmFields)
KORVANE_VIDEO_MESSAGE_CODER(VideoAudioChunkDescriptor, audioChunkDescriptorFields)
KORVANE_VIDEO_MESSAGE_CODER(VideoAudioManifestRequest, audioManifestFields)
KORVANE_VIDEO_MESSAGE_CODER(VideoAudioChunkTarget, audioChunkTargetFields)
KORVANE_VIDEO_MESSAGE_CODER(VideoAudioPresignResponse, audioPresignResponseFields)
KORVANE_VIDEO_MESSAGE_CODER(VideoAudioConfirmResponse, audioConfirmResponseFields)
KORVANE_VIDEO_MESSAGE_CODER(VideoUploadResult, uploadResultFields)

#undef KORVANE_VIDEO_MESSAGE_CODER

} // namespace korvane
