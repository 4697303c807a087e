/*
 * Declares the plain value records that the video upload exchanges send and receive, and the
 * JSONCoder specialisations that carry them to JSON and back. Requests pair with answers: an init
 * request with a plan, part numbers with part URLs, completed parts with the finished video, a
 * thumbnail request with its target, and an audio manifest with targets or a confirmation. The
 * records hold data and compare by value; they check nothing themselves, so ranges and order are
 * up to the code that fills them.
 */
#pragma once

#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneCore/video/VideoMetadata.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The records of the video upload endpoints, by their keys on the wire (lower camel case, as
// written; optional fields without a value are left out of requests). Unknown keys of answers are
// ignored; a required key missing or of another type fails to decode.

// The file's name, size and type and its measured facts, side by side in one object (the facts'
// keys are their field names; a recorded time travels as whole seconds in UTC,
// "2024-05-01T09:30:15Z").
struct VideoUploadInitRequest {
    std::string filename;
    std::int64_t sizeBytes = 0;
    std::string mimeType;
    // Nested only in memory: no "metadata" key exists on the wire, so a fact whose key equals one
    // of the members above would collide with it.
    VideoMetadata metadata;

    // Compares member by member, the metadata included, so VideoMetadata has to stay comparable
    // for this to work.
    bool operator==(const VideoUploadInitRequest&) const = default;
};

// The answer to an init request. Its zeros are only the values of a fresh record; a decoded one
// has all its members from the answer.
struct VideoUploadPlan {
    std::int64_t videoId = 0;
    std::string s3Key;
    std::int64_t partSizeBytes = 0;
    std::int64_t partCount = 0;
    std::string contentType;

    bool operator==(const VideoUploadPlan&) const = default;
};

// Names the parts to get URLs for by number, so a caller can ask for some of them and again for
// others.
struct VideoPartURLsRequest {
    std::vector<std::int64_t> partNumbers;

    bool operator==(const VideoPartURLsRequest&) const = default;
};

// One part's URL with the number it belongs to, which lets a caller match it without relying on
// the order of the answer.
struct VideoPartURL {
    std::int64_t partNumber = 0;
    std::string url;
    // Kept as the text received; code that compares it with a clock has to parse it first.
    std::string expiresAt;

    bool operator==(const VideoPartURL&) const = default;
};

struct VideoPartURLsResponse {
    std::vector<VideoPartURL> parts;

    bool operator==(const VideoPartURLsResponse&) const = default;
};

struct VideoCompletedPart {
    std::int64_t partNumber = 0;
    std::string etag; // as storage answered it, quotes and all

    bool operator==(const VideoCompletedPart&) const = default;
};

struct VideoCompleteRequest {
    std::vector<VideoCompletedPart> parts; // ascending part numbers

    bool operator==(const VideoCompleteRequest&) const = default;
};

// Announces a picture by type and size before it is uploaded; the answer is a
// VideoThumbnailTarget.
struct VideoThumbnailPresignRequest {
    std::string mimeType;
    std::int64_t sizeBytes = 0;

    bool operator==(const VideoThumbnailPresignRequest&) const = default;
};

// Where one picture goes. The s3Key is also what VideoThumbnailConfirmRequest carries, so it has
// to be kept until the upload is confirmed.
struct VideoThumbnailTarget {
    std::string uploadUrl;
    std::string s3Key;
    std::string contentType;
    std::string expiresAt;

    bool operator==(const VideoThumbnailTarget&) const = default;
};

struct VideoThumbnailConfirmRequest {
    std::string s3Key;
    // No value and an empty string differ: the first leaves the key out, the second writes
    // "blurhash":"".
    std::optional<std::string> blurhash;

    bool operator==(const VideoThumbnailConfirmRequest&) const = default;
};

// Matches VideoAudioSegment, with the file's size in place of its path, which means nothing
// outside this machine.
struct VideoAudioChunkDescriptor {
    std::int64_t index = 0;
    std::int64_t sizeBytes = 0;
    double startSeconds = 0;
    double endSeconds = 0;

    // The times are compared exactly, without a tolerance, and a not-a-number time makes a
    // descriptor unequal even to itself.
    bool operator==(const VideoAudioChunkDescriptor&) const = default;
};

// The request of both audio exchanges.
struct VideoAudioManifestRequest {
    std::string mimeType;
    std::vector<VideoAudioChunkDescriptor> chunks;

    bool operator==(const VideoAudioManifestRequest&) const = default;
};

// The upload place of one chunk. Its index is the one to match against
// VideoAudioChunkDescriptor::index, so the array's order need not be relied on.
struct VideoAudioChunkTarget {
    std::int64_t index = 0;
    std::string uploadUrl;
    std::string s3Key;
    std::string contentType;
    std::string expiresAt;

    bool operator==(const VideoAudioChunkTarget&) const = default;
};

struct VideoAudioPresignResponse {
    std::vector<VideoAudioChunkTarget> chunks;

    bool operator==(const VideoAudioPresignResponse&) const = default;
};

// Gives the totals to hold against the manifest that was sent: its number of chunks and the sum of
// their sizeBytes.
struct VideoAudioConfirmResponse {
    std::int64_t videoId = 0;
    std::int64_t chunkCount = 0;
    std::int64_t sizeBytes = 0;

    bool operator==(const VideoAudioConfirmResponse&) const = default;
};

// The video as the service keeps it, after completion or a poster's confirmation.
struct VideoUploadResult {
    std::int64_t id = 0;
    std::string title;
    std::string filename;
    std::int64_t sizeBytes = 0;
    std::string mimeType;
    std::string status; // passed on unread
    std::optional<std::string> thumbnailUrl;
    // An unknown duration is no value, which is not equal to a known duration of 0.
    std::optional<double> durationSeconds;
    std::int64_t createdAt = 0; // passed on unread

    bool operator==(const VideoUploadResult&) const = default;
};

// The specialisations have to be declared before any code uses the coder of their type, so they
// stand in the header beside the records, and code that includes it sees both.
template <> struct JSONCoder<VideoUploadInitRequest> {
    static JSONValue encode(const VideoUploadInitRequest& value);
    static VideoUploadInitRequest decode(const JSONValue& value);
};
template <> struct JSONCoder<VideoUploadPlan> {
    static JSONValue encode(const VideoUploadPlan& value);
    static VideoUploadPlan decode(const JSONValue& value);
};
template <> struct JSONCoder<VideoPartURLsRequest> {
    static JSONValue encode(const VideoPartURLsRequest& value);
    static VideoPartURLsRequest decode(const JSONValue& value);
};
template <> struct JSONCoder<VideoPartURL> {
    static JSONValue encode(const VideoPartURL& value);
    static VideoPartURL decode(const JSONValue& value);
};
template <> struct JSONCoder<VideoPartURLsResponse> {
    static JSONValue encode(const VideoPartURLsResponse& value);
    static VideoPartURLsResponse decode(const JSONValue& value);
};
template <> struct JSONCoder<VideoCompletedPart> {
    static JSONValue encode(const VideoCompletedPart& value);
    static VideoCompletedPart decode(const JSONValue& value);
};
template <> struct JSONCoder<VideoCompleteRequest> {
    static JSONValue encode(const VideoCompleteRequest& value);
    static VideoCompleteRequest decode(const JSONValue& value);
};
template <> struct JSONCoder<VideoThumbnailPresignRequest> {
    static JSONValue encode(const VideoThumbnailPresignRequest& value);
    static VideoThumbnailPresignRequest decode(const JSONValue& value);
};
template <> struct JSONCoder<VideoThumbnailTarget> {
    static JSONValue encode(const VideoThumbnailTarget& value);
    static VideoThumbnailTarget decode(const JSONValue& value);
};
template <> struct JSONCoder<VideoThumbnailConfirmRequest> {
    static JSONValue encode(const VideoThumbnailConfirmRequest& value);
    static VideoThumbnailConfirmRequest decode(const JSONValue& value);
};
template <> struct JSONCoder<VideoAudioChunkDescriptor> {
    static JSONValue encode(const VideoAudioChunkDescriptor& value);
    static VideoAudioChunkDescriptor decode(const JSONValue& value);
};
template <> struct JSONCoder<VideoAudioManifestRequest> {
    static JSONValue encode(const VideoAudioManifestRequest& value);
    static VideoAudioManifestRequest decode(const JSONValue& value);
};
template <> struct JSONCoder<VideoAudioChunkTarget> {
    static JSONValue encode(const VideoAudioChunkTarget& value);
    static VideoAudioChunkTarget decode(const JSONValue& value);
};
template <> struct JSONCoder<VideoAudioPresignResponse> {
    static JSONValue encode(const VideoAudioPresignResponse& value);
    static VideoAudioPresignResponse decode(const JSONValue& value);
};
template <> struct JSONCoder<VideoAudioConfirmResponse> {
    static JSONValue encode(const VideoAudioConfirmResponse& value);
    static VideoAudioConfirmResponse decode(const JSONValue& value);
};
template <> struct JSONCoder<VideoUploadResult> {
    static JSONValue encode(const VideoUploadResult& value);
    static VideoUploadResult decode(const JSONValue& value);
};

} // namespace korvane
