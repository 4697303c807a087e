#pragma once

// The local service's library: the photos and videos it holds and the journeys made of them, and
// the answers to the library, video and journey operations. Inside the service only; its lock
// guards all of it.

#include "KorvaneHome/json/OrderedJSON.h"
#include "Media/MediaFacts.h"
#include "testing/HTTPTestServer.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane {
struct ImageProperty;
}

namespace korvane::testing::localservice {

// A photo the service holds: one received whole on the upload road, or one it was seeded with.
struct StoredPhoto {
    std::int64_t imageId = 0;
    std::string name;
    // As the upload identities name it (the capture date the sender read from the file).
    std::optional<std::string> capturedAt;
    std::string storedPath; // the original's bytes
    std::uint64_t sizeBytes = 0;
    std::int64_t createdAt = 0; // Unix seconds
    std::optional<double> capturedSeconds;
    // Read from the bytes when first asked for, not as the file lands: the landing of the next
    // file must not wait for it.
    bool measured = false;
    int width = 0; // 0: not known
    int height = 0;
    std::optional<std::string> archivedAt;
    // Facts the seeded photos carry; a received photo has those its EXIF names (read when measured).
    std::optional<std::string> cameraMake, cameraModel, lensModel, exposureTime;
    std::optional<std::string> city, state, country, countryCode;
    std::optional<double> focalLength, aperture, latitude, longitude, rate;
    std::optional<std::int64_t> iso;
};

struct StoredVideo {
    std::int64_t id = 0;
    std::string filename;
    std::uint64_t sizeBytes = 0;
    std::string storedPath;
    std::int64_t createdAt = 0;
    // What the received file holds (length, picture size, frame rate, codecs), read from its bytes
    // when first asked for, as a photo's are; none when the bytes are no video the service reads.
    bool measured = false;
    std::optional<MediaFacts> facts{};
};

struct StoredJourney {
    std::int64_t id = 0;
    std::string name;
    std::string description;
    std::string permission = "private";
    bool isSecret = false;
    std::optional<std::int64_t> coverImageId;
    // The generated picture chosen as the cover, which then stands before `coverImageId`.
    std::optional<std::int64_t> aiCoverPictureId;
    std::vector<std::int64_t> imageIds; // in the order they were added
    std::vector<std::int64_t> videoIds;
    // The first and last day as the client wrote them ("2024-03-09"), counted in `timezone`.
    std::optional<std::string> dateFrom;
    std::optional<std::string> dateTo;
    std::optional<std::string> timezone;
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
};

// An article written from a journey: what the library picker lists of it.
struct StoredArticle {
    std::int64_t id = 0;
    std::string title;
    std::string status = "draft";
    std::string defaultLanguage = "en";
    std::vector<std::string> availableLanguages;
    std::int64_t journeyId = 0;
    std::int64_t updatedAt = 0;
};

struct MediaStore {
    std::vector<StoredPhoto> photos;
    std::vector<StoredVideo> videos; // completed uploads and seeded ones
    std::vector<StoredJourney> journeys;
    std::vector<StoredArticle> articles;
};

// One GraphQL request as the library and journey answers read it; made and used under the
// service's lock.
struct GraphQLCall {
    MediaStore& store;
    std::int64_t& nextID;
    const std::string& baseURL;
    std::int64_t accountID;
    const std::string& operation;
    const OrderedJSON* variables;
    // The document as sent: the answer holds exactly the fields it selects.
    const std::string& document;
};

// The answer to a library or video operation, or none when the operation is not one of them.
std::optional<ScriptedResponse> libraryOperation(GraphQLCall& call);
// The answer to a journey operation, or none when the operation is not one of them.
std::optional<ScriptedResponse> journeyOperation(GraphQLCall& call);
// The answer to one of the assistant's look-ups of a photo, journey, video or spot handed to it
// (LocalServiceTobrin.cpp), or none when the operation is not one of them.
std::optional<ScriptedResponse> tobrinOperation(GraphQLCall& call);
// The answer to a list the assistant's library picker pages (ImagesQuery, LibraryArticlesQuery),
// or none for another operation. `slug` is the account's own.
std::optional<ScriptedResponse> pickerOperation(GraphQLCall& call, const std::string& slug);
// Three journeys with an article each, one of them secret, as the library picker lists them.
void seedPickerLibrary(MediaStore& store, std::int64_t& nextID);

// The photo as the service keeps it after a whole file landed, its capture time read from the
// bytes (its pixel size is read when first asked for).
StoredPhoto receivedPhoto(std::int64_t id, std::string name, std::optional<std::string> capturedAt,
                          std::string storedPath, std::uint64_t size);
// Reads the pixel sizes and capture facts of the photos, and the facts of the videos, not yet
// measured.
void measureMedia(MediaStore& store);
// A few photos with camera, lens and place facts and one video, their bytes made in `folder`.
void seedLibrary(MediaStore& store, std::int64_t& nextID, const std::string& folder);
// Made-up photos until the library holds `count` of them (those it already has in `folder` are
// counted): names, capture times over the last years, cameras and places of their own, and a few
// small pictures in `folder` that they share.
void seedManyPhotos(MediaStore& store, std::int64_t& nextID, const std::string& folder, std::size_t count);

// GET /media/photos/<id>/{original,thumbnail,fullsize} and /media/videos/<id>/{original,thumbnail}:
// the received bytes (a video's in the range the request asks for), or pictures made from them
// (kept in `derivedFolder`; a video's poster is its first frame). None for another path.
constexpr const char* mediaBase = "/media/";
// The picture the assistant "generated" for a journey that has photos: one per journey, drawn
// from its identifier, served under media/journeys/<id>/generated-cover.
std::int64_t generatedPictureId(std::int64_t journeyId);
std::optional<ScriptedResponse> journeyPictureFile(std::mutex& mutex, const MediaStore& store,
                                                   const std::vector<std::string>& segments);
std::optional<ScriptedResponse> mediaFile(std::mutex& mutex, const MediaStore& store,
                                          const RecordedRequest& request,
                                          const std::vector<std::string>& segments,
                                          const std::string& derivedFolder);

// ---- shared by the answers ----

// The GPS position (latitude, longitude) in a photo file's properties, south and west counted
// negative; none when they hold no whole position on the globe.
std::optional<std::pair<double, double>> exifPosition(const ImageProperty& properties);

// `tree` cut to the selection of the document's operation (fragments and inline fragments
// applied by `__typename`), as the `data` of a GraphQL answer.
ScriptedResponse selectedData(const OrderedJSON& tree, const std::string& document);
// A GraphQL error the service answers with status 200, as it does for a refused argument.
ScriptedResponse operationError(const std::string& message);
std::string photoURL(const std::string& baseURL, std::int64_t id, const char* kind);
std::optional<std::int64_t> integerVariable(const OrderedJSON* variables, std::string_view key);
std::vector<std::int64_t> integerList(const OrderedJSON* value);
// The page and page size of a `pagination` variable, or an error text.
struct Page {
    std::int64_t page = 1;
    std::int64_t size = 24;
    std::optional<std::string> error;
};
Page pageOf(const OrderedJSON* variables, std::string_view key = "pagination");
// The page of `total` items a page names, with its page info (`__typename` PageInfo).
struct PageSlice {
    std::size_t begin = 0;
    std::size_t end = 0;
    OrderedJSON info;
};
PageSlice slice(const Page& page, std::size_t total);
OrderedJSON connection(const char* typeName, OrderedJSON::Array edges, OrderedJSON pageInfo);
// The library's photos a filter asks for (null for all), newest capture first (or, with
// `newestUploadFirst`, as an order "CREATED_AT_DESC" asks: newest upload first), one page of them.
OrderedJSON imagesConnection(const GraphQLCall& call, const OrderedJSON* filter, const Page& page,
                             bool newestUploadFirst = false);
const StoredPhoto* findPhoto(const MediaStore& store, std::int64_t id);
const StoredVideo* findVideo(const MediaStore& store, std::int64_t id);
// An image or video node with every field any operation asks of it.
OrderedJSON photoNode(const GraphQLCall& call, const StoredPhoto& photo);
OrderedJSON videoNode(const GraphQLCall& call, const StoredVideo& video);
// A journey with every field any journey operation asks of it; the paged members for the page
// the request names (the first page of 24 when it names none).
OrderedJSON journeyNode(const GraphQLCall& call, const StoredJourney& journey);
std::int64_t now();
// Whether `text` holds `part`, ASCII letter case not counting.
bool containsFolded(const std::string& text, const std::string& part);

} // namespace korvane::testing::localservice
