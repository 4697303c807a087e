/*
 * Checks the JSON form of the records exchanged during a video upload, without any network. Sample
 * documents are parsed, decoded into a record, encoded again and compared as compact text, whose
 * keys come out sorted. Two further tests look closer at the upload announcement: how its optional
 * facts and recorded time are written, and which error a document gives when it does not fit.
 */
#include "KorvaneClients/video/VideoUploadMessages.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace korvane;
using namespace std::chrono;

namespace {

// Goes from text to JSON value to Record and back. A member that the record does not know or fails
// to write is lost on the way, so it shows up as a difference in the text.
template <class Record> std::string roundTrip(const std::string& document) {
    return JSONCoder<Record>::encode(JSONCoder<Record>::decode(JSONValue::fromJSONData(document)))
        .compactJSONString();
}

// One row of the table below. The std::function hides the record type, so instantiations of
// roundTrip for different records fit in one array.
struct Documents {
    const char* record;
    std::function<std::string(const std::string&)> roundTrip;
    std::vector<std::string> documents;
};

} // namespace

// Besides complete documents, the table holds edge cases: sizes and dimensions of 0, which must be
// written and not dropped like absent members, empty arrays, and a status named brand-new that has
// to survive unchanged. Optional members such as blurhash or thumbnailUrl appear in one document
// and are missing from another, so both forms are covered. A new record needs its own row, with a
// first document that has sorted keys and no spaces.
TEST(VideoUploadMessages, EachRecordReadsAndWritesBackItsDocumentsByteForByte) {
    // Documents in the writer's order (keys sorted); the answers the service tests script are
    // given as they script them and compared with their sorted text.
    const Documents records[] = {
        {"VideoUploadInitRequest",
         roundTrip<VideoUploadInitRequest>,
         {R"({"containerFormat":"mp4","durationSeconds":2.5,"filename":"clip.mp4","hasAudio":false,)"
          R"("height":32,"mimeType":"video/mp4","sizeBytes":25,"videoCodec":"avc1","width":64})",
          R"({"audioCodec":"mp4a","audioLanguage":"eng","bitrateBps":8000000,"containerFormat":"mov",)"
          R"("durationSeconds":12.5,"filename":"clip.MOV","frameRate":29.97,"hasAudio":true,"height":1080,)"
          R"("mimeType":"video/quicktime","recordedAt":"2024-05-06T07:08:09Z","sizeBytes":10,)"
          R"("videoCodec":"hvc1","width":1920})",
          R"({"audioCodec":"","containerFormat":"","durationSeconds":0.5,"filename":"","hasAudio":true,)"
          R"("height":0,"mimeType":"","sizeBytes":0,"videoCodec":"","width":0})"}},
        {"VideoUploadPlan",
         roundTrip<VideoUploadPlan>,
         {R"({"contentType":"video/mp4","partCount":3,"partSizeBytes":5242880,"s3Key":"v/7","videoId":7})",
          R"({"videoId":7,"s3Key":"v/7","partSizeBytes":4,"partCount":2,"contentType":"video/mp4"})"}},
        {"VideoPartURLsRequest",
         roundTrip<VideoPartURLsRequest>,
         {R"({"partNumbers":[1,2,9]})", R"({"partNumbers":[]})"}},
        {"VideoPartURLsResponse",
         roundTrip<VideoPartURLsResponse>,
         {R"({"parts":[{"expiresAt":"soon","partNumber":1,"url":"http://127.0.0.1/storage/part/1"}]})",
          R"({"parts":[{"partNumber":2,"url":"http://127.0.0.1/storage/part/2","expiresAt":"soon"}]})",
          R"({"parts":[]})"}},
        {"VideoCompleteRequest",
         roundTrip<VideoCompleteRequest>,
         {R"({"parts":[{"etag":"\"e1\"","partNumber":1}]})",
          R"({"parts":[{"etag":"\"e1\"","partNumber":1},{"etag":"e2","partNumber":2}]})"}},
        {"VideoThumbnailPresignRequest",
         roundTrip<VideoThumbnailPresignRequest>,
         {R"({"mimeType":"image/jpeg","sizeBytes":2048})"}},
        {"VideoThumbnailTarget",
         roundTrip<VideoThumbnailTarget>,
         {R"({"contentType":"image/jpeg","expiresAt":"soon","s3Key":"p/7","uploadUrl":"http://127.0.0.1/p"})",
          R"({"uploadUrl":"http://127.0.0.1/storage/poster","s3Key":"p/7","contentType":"image/jpeg","expiresAt":"soon"})"}},
        {"VideoThumbnailConfirmRequest",
         roundTrip<VideoThumbnailConfirmRequest>,
         {R"({"blurhash":"LEHV6nWB2yk8","s3Key":"p/7"})", R"({"s3Key":"p/7"})"}},
        {"VideoAudioManifestRequest",
         roundTrip<VideoAudioManifestRequest>,
         {R"({"chunks":[{"endSeconds":30.5,"index":0,"sizeBytes":100,"startSeconds":0.5}],"mimeType":"audio/mp4"})",
          R"({"chunks":[],"mimeType":"audio/mp4"})"}},
        {"VideoAudioPresignResponse",
         roundTrip<VideoAudioPresignResponse>,
         {R"({"chunks":[{"contentType":"audio/mp4","expiresAt":"soon","index":0,"s3Key":"a/0","uploadUrl":"u"}]})",
          R"({"chunks":[{"index":0,"uploadUrl":"http://127.0.0.1/storage/sound/0","s3Key":"a/0","contentType":"audio/mp4","expiresAt":"soon"}]})"}},
        {"VideoAudioConfirmResponse",
         roundTrip<VideoAudioConfirmResponse>,
         {R"({"chunkCount":1,"sizeBytes":1,"videoId":7})", R"({"videoId":7,"chunkCount":1,"sizeBytes":1})"}},
        {"VideoUploadResult",
         roundTrip<VideoUploadResult>,
         {R"({"createdAt":1,"durationSeconds":2.5,"filename":"f","id":7,"mimeType":"video/mp4","sizeBytes":1,)"
          R"("status":"ready","thumbnailUrl":"http://127.0.0.1/t.jpg","title":"t"})",
          R"({"id":7,"title":"clip","filename":"clip.mp4","sizeBytes":1,"mimeType":"video/mp4","status":"brand-new","createdAt":1})"}},
    };
    // The order of the names follows the fields of Documents; trip is the stored round trip
    // function.
    for (const auto& [record, trip, documents] : records) {
        for (const std::string& document : documents) {
            SCOPED_TRACE(std::string(record) + " " + document);
            // The expected text passes through the parser and writer but not through the record.
            // This evens out key order, as for the plan that begins with videoId, and leaves only
            // what the record changed.
            EXPECT_EQ(trip(document), JSONValue::fromJSONData(document).compactJSONString());
        }
        // The first document of each record is written as it stands.
        EXPECT_EQ(trip(documents.front()), documents.front()) << record;
    }
}

TEST(VideoUploadMessages, TheAnnouncementCarriesTheFactsBesideTheFile) {
    // The file's own members are set here and the measured facts go into metadata. In the JSON
    // they all lie side by side in one object, with no nested metadata member.
    VideoUploadInitRequest request{.filename = "clip.mp4", .sizeBytes = 25, .mimeType = "video/mp4"};
    request.metadata = {.durationSeconds = 2.5,
                        .width = 64,
                        .height = 32,
                        .containerFormat = "mp4",
                        .videoCodec = "avc1",
                        .hasAudio = true,
                        .audioLanguage = "eng",
                        .recordedAt = sys_days(May / 6 / 2024) + 7h + 8min + 9s + 750ms};
    // A recorded time goes in whole seconds; absent facts are left out.
    EXPECT_EQ(JSONCoder<VideoUploadInitRequest>::encode(request).compactJSONString(),
              R"({"audioLanguage":"eng","containerFormat":"mp4","durationSeconds":2.5,"filename":"clip.mp4",)"
              R"("hasAudio":true,"height":32,"mimeType":"video/mp4","recordedAt":"2024-05-06T07:08:09Z",)"
              R"("sizeBytes":25,"videoCodec":"avc1","width":64})");
    // Decodes the encoded value directly, without going through text.
    VideoUploadInitRequest read =
        JSONCoder<VideoUploadInitRequest>::decode(JSONCoder<VideoUploadInitRequest>::encode(request));
    // The 750 ms were cut off in writing, not rounded: 07:08:09.750 became 07:08:09, not 07:08:10.
    // The original has to lose them too before the two can be equal.
    request.metadata.recordedAt = sys_days(May / 6 / 2024) + 7h + 8min + 9s;
    EXPECT_EQ(read, request);
}

// Each document is refused with a message about one member, even where several are wrong. The
// third lacks height, hasAudio and others as well, yet durationSeconds is named, so the order of
// checks is not alphabetical: containerFormat would come first.
TEST(VideoUploadMessages, TheAnnouncementReportsTheFirstMemberThatDoesNotFit) {
    // The required facts, without braces so that they can be spliced into a document. The cases
    // that use them are then wrong in a single member.
    const std::string facts = R"("containerFormat":"mp4","durationSeconds":2.5,"hasAudio":false,)"
                              R"("height":32,"videoCodec":"avc1","width":64)";
    // Pairs a document with the start of its expected message. A recordedAt of the wrong type,
    // such as the number 5, gives the same message as a string that is not a date-time.
    const std::pair<std::string, std::string> cases[] = {
        {"[]", "Expected to decode VideoUploadInitRequest from an object"},
        {"{" + facts + R"(,"mimeType":"video/mp4","sizeBytes":1})",
         "No value associated with key \"filename\""},
        {R"({"filename":"a","mimeType":"video/mp4","sizeBytes":1,"width":64})",
         "No value associated with key \"durationSeconds\""},
        {R"({"filename":"a","mimeType":"video/mp4","sizeBytes":1,)" + facts + R"(,"frameRate":"30"})",
         "Key \"frameRate\": "},
        {R"({"filename":"a","mimeType":"video/mp4","sizeBytes":1,)" + facts + R"(,"recordedAt":"May 6"})",
         "Key \"recordedAt\": Expected to decode a date-time"},
        {R"({"filename":"a","mimeType":"video/mp4","sizeBytes":1,)" + facts + R"(,"recordedAt":5})",
         "Key \"recordedAt\": Expected to decode a date-time"},
    };
    for (const auto& [document, message] : cases) {
        SCOPED_TRACE(document);
        try {
            JSONCoder<VideoUploadInitRequest>::decode(JSONValue::fromJSONData(document));
            // Reached only when decoding succeeds; an exception of another type is not caught here
            // and fails the test as well.
            ADD_FAILURE() << "decoded";
        } catch (const JSONValue::DecodingError& error) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. The frameRate case needs it, as its expected text stops after the key and
            // leaves the rest of the message open.
            EXPECT_EQ(error.message().rfind(message, 0), 0u) << error.message();
        }
    }
    // A missing or null recorded time is none.
    EXPECT_FALSE(JSONCoder<VideoUploadInitRequest>::decode(
                     JSONValue::fromJSONData(R"({"filename":"a","mimeType":"m","sizeBytes":1,)" + facts +
                                             R"(,"recordedAt":null})"))
                     .metadata.recordedAt);
}
