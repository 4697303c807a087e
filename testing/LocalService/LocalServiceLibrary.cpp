// The library's side of the local service: its photos and videos as the library, viewer and
// video screens ask for them, the archive, the equipment and places the photos name, and the
// files behind their addresses.
#include "Imaging/Bitmap.h"
#include "Imaging/ImageFile.h"
#include "Imaging/ImageSource.h"
#include "Media/MediaFile.h"
#include "Places/Places.h"
#include "Text/ASCIICase.h"
#include "Text/PathExtension.h"
#include "Text/Text.h"
#include "testing/FileContents.h"
#include "testing/LocalService/LocalServiceStore.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <thread>
#include <unistd.h>

namespace korvane::testing::localservice {

namespace fs = std::filesystem;

namespace {

// An absent value is written as an explicit null, so the node keeps the member either way and a
// reader can tell "not known" from an empty text.
OrderedJSON optionalText(const std::optional<std::string>& value) {
    return value ? OrderedJSON(*value) : OrderedJSON(nullptr);
}
OrderedJSON optionalNumber(const std::optional<double>& value) {
    return value ? OrderedJSON(*value) : OrderedJSON(nullptr);
}
// A side of zero or less stands for "not measured" and becomes null. photoNode relies on this for
// photos whose file gave no size.
OrderedJSON optionalSide(int side) {
    return side > 0 ? OrderedJSON(side) : OrderedJSON(nullptr);
}

// Goes by the name alone and never looks at the bytes. The extension is lowercased first, so
// "DSCF0412.JPG" is "image/jpeg"; a name with no extension, or one not listed here, falls through
// to the general binary type.
std::string mimeTypeOf(const std::string& name) {
    const std::string extension = Text::lowercasedPathExtension(name);
    if (extension == "jpg" || extension == "jpeg") {
        return "image/jpeg";
    }
    if (extension == "png") {
        return "image/png";
    }
    if (extension == "heic") {
        return "image/heic";
    }
    if (extension == "mov") {
        return "video/quicktime";
    }
    if (extension == "mp4") {
        return "video/mp4";
    }
    return "application/octet-stream";
}

// A video's poster as the service makes one: its first frame, upright, as a JPEG. None when the
// file gives no frame.
std::optional<std::string> posterJPEG(const std::string& videoPath) {
    // A file that is no readable video throws on the way to its first frame. The exception ends
    // here and becomes an empty result, which mediaFile answers with a 404 instead of failing the
    // request.
    try {
        VideoFrame frame = MediaFile::readFrame(videoPath, 0);
        Bitmap bitmap;
        bitmap.width = frame.width;
        bitmap.height = frame.height;
        bitmap.layout = Bitmap::Layout::rgb;
        bitmap.pixels = std::move(frame.rgb);
        return ImageFile::jpegData(bitmap);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// "2024-05-01T10:00:00" and what follows it (fraction, zone) read as UTC to the second.
std::optional<double> secondsOf(const std::optional<std::string>& text) {
    // Nineteen characters are exactly the date and time to the second. Anything shorter cannot
    // hold them, and cutting there is what drops the fraction and zone:
    // "2024-05-01T10:00:00+02:00" counts as 10:00 UTC, not 08:00.
    if (!text || text->size() < 19) {
        return std::nullopt;
    }
    // Zeroed first, because strptime sets only the fields its format names and timegm reads the
    // others too.
    std::tm parts{};
    if (!::strptime(text->substr(0, 19).c_str(), "%Y-%m-%dT%H:%M:%S", &parts)) {
        return std::nullopt;
    }
    // timegm takes the parts as UTC whatever zone the machine is in; mktime would shift the result
    // by the local offset and make the order of photos depend on where the service runs.
    return static_cast<double>(::timegm(&parts));
}

// Whether a value passes one list of the filter. No filter, no such key or a member that is no
// array sets no condition and lets the photo through. Once there is a list, a photo without the
// value fails, and an empty list matches nothing. The comparison is exact, case included.
bool listed(const OrderedJSON* filter, std::string_view key, const std::optional<std::string>& value) {
    const OrderedJSON* list = filter ? filter->member(key) : nullptr;
    if (!list || !list->arrayValue()) {
        return true;
    }
    if (!value) {
        return false;
    }
    return std::any_of(list->arrayValue()->begin(), list->arrayValue()->end(), [&](const OrderedJSON& entry) {
        return entry.stringValue() && *entry.stringValue() == *value;
    });
}

// Whether a photo is in the library a filter asks for. Archived photos are kept apart: only a
// filter with `archived: true` lists them, and then only them.
bool matches(const StoredPhoto& photo, const OrderedJSON* filter) {
    // A missing filter, a missing member or one that is no boolean counts as false, so a plain
    // library request gets the photos that are not archived.
    const OrderedJSON* archived = filter ? filter->member("archived") : nullptr;
    const bool wantsArchived = archived && archived->boolValue().value_or(false);
    if (photo.archivedAt.has_value() != wantsArchived) {
        return false;
    }
    // The lists are joined by "and", the entries within one list by "or": makes Canon and SONY
    // with city Bergen asks for photos from Bergen taken with either make.
    if (!listed(filter, "cameraMake", photo.cameraMake) ||
        !listed(filter, "cameraModel", photo.cameraModel) || !listed(filter, "lensModel", photo.lensModel) ||
        !listed(filter, "city", photo.city) || !listed(filter, "country", photo.country)) {
        return false;
    }
    if (const OrderedJSON* rates = filter ? filter->member("rate") : nullptr; rates && rates->arrayValue()) {
        // Ratings are stored as fractions but asked for as whole numbers, so the stored one is
        // rounded first: 3.6 is found under 4. A photo without a rating fails as soon as a list of
        // rates is given.
        const auto wanted = integerList(rates);
        if (!photo.rate ||
            std::find(wanted.begin(), wanted.end(), std::llround(*photo.rate)) == wanted.end()) {
            return false;
        }
    }
    if (const OrderedJSON* search = filter ? filter->member("search") : nullptr;
        search && search->stringValue()) {
        // One hit among name, city and camera model is enough. An empty search text is contained
        // in every text, so it leaves the list as it is.
        if (!containsFolded(photo.name, *search->stringValue()) &&
            !containsFolded(photo.city.value_or(""), *search->stringValue()) &&
            !containsFolded(photo.cameraModel.value_or(""), *search->stringValue())) {
            return false;
        }
    }
    return true;
}

// Newest capture first, photos without a capture time after those with one, newest upload first.
std::vector<const StoredPhoto*> libraryOrder(const MediaStore& store, const OrderedJSON* filter) {
    // The pointers lead into the store's own vector. They hold only until a photo is added or
    // removed there, so the result is for use within one request and not for keeping.
    std::vector<const StoredPhoto*> out;
    for (const StoredPhoto& photo : store.photos) {
        if (matches(photo, filter)) {
            out.push_back(&photo);
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const StoredPhoto* a, const StoredPhoto* b) {
        // Decided before the times are compared, so that the next step reads two times only when
        // both photos have one. Treating a missing time as a number would mix those photos in
        // among the dated ones.
        if (a->capturedSeconds.has_value() != b->capturedSeconds.has_value()) {
            return a->capturedSeconds.has_value();
        }
        if (a->capturedSeconds && *a->capturedSeconds != *b->capturedSeconds) {
            return *a->capturedSeconds > *b->capturedSeconds;
        }
        // The id settles equal or missing capture times. Seeding hands ids out in rising order, so
        // the higher one came later, and a settled order keeps pages from repeating or skipping a
        // photo between requests.
        return a->imageId > b->imageId;
    });
    return out;
}

// Photos and videos are held in separate id lists of a journey, and the flag chooses which one is
// searched. Asking with the wrong flag could report a journey that merely holds the other kind
// under the same number.
OrderedJSON journeysOf(const MediaStore& store, std::int64_t id, bool video) {
    OrderedJSON::Array out;
    for (const StoredJourney& journey : store.journeys) {
        const auto& members = video ? journey.videoIds : journey.imageIds;
        if (std::find(members.begin(), members.end(), id) != members.end()) {
            out.push_back(
                OrderedJSON::Object{{"__typename", "Journey"}, {"id", journey.id}, {"name", journey.name}});
        }
    }
    return out;
}

// The cameras and lenses are not stored anywhere; they are counted afresh from the photos at each
// call, archived ones included. The seeded library gives Canon EOS R6 with one photo, FUJIFILM
// X-T5 with two, and three lenses with one each.
OrderedJSON equipment(const GraphQLCall& call) {
    std::map<std::pair<std::string, std::string>, std::int64_t> cameras;
    std::map<std::string, std::int64_t> lenses;
    for (const StoredPhoto& photo : call.store.photos) {
        // The model decides whether there is a camera to list; a make on its own is not counted. A
        // model without a make is grouped under an empty make, which is written as null below.
        if (photo.cameraModel) {
            ++cameras[{photo.cameraMake.value_or(""), *photo.cameraModel}];
        }
        if (photo.lensModel) {
            ++lenses[*photo.lensModel];
        }
    }
    OrderedJSON::Array cameraList;
    // One counter runs on through cameras and lenses, so no id occurs twice in the answer. The
    // maps are sorted by name, so with the seeded photos the cameras get 1 and 2 and the lenses 3
    // to 5. A new camera can shift the ids after it; they are not lasting keys.
    std::int64_t id = 1;
    for (const auto& [names, count] : cameras) {
        cameraList.push_back(OrderedJSON::Object{{"__typename", "UserCamera"},
                                                 {"id", id++},
                                                 {"make", names.first.empty() ? OrderedJSON() : names.first},
                                                 {"model", names.second},
                                                 {"serialNumber", nullptr},
                                                 {"internalSerialNumber", nullptr},
                                                 {"sensorWidth", nullptr},
                                                 {"sensorHeight", nullptr},
                                                 {"firmwareVersion", nullptr},
                                                 {"shutterCount", nullptr},
                                                 {"batteryType", nullptr},
                                                 {"imageCount", count},
                                                 {"createdAt", 1767225600},
                                                 {"product", nullptr}});
    }
    OrderedJSON::Array lensList;
    for (const auto& [model, count] : lenses) {
        lensList.push_back(OrderedJSON::Object{{"__typename", "UserLens"},
                                               {"id", id++},
                                               {"make", nullptr},
                                               {"model", model},
                                               {"serialNumber", nullptr},
                                               {"lensInfo", nullptr},
                                               {"lensId", nullptr},
                                               {"minFocalLength", nullptr},
                                               {"maxFocalLength", nullptr},
                                               {"maxAperture", nullptr},
                                               {"minAperture", nullptr},
                                               {"imageCount", count},
                                               {"createdAt", 1767225600},
                                               {"product", nullptr}});
    }
    return OrderedJSON::Object{{"__typename", "User"},
                               {"id", call.accountID},
                               {"cameras", std::move(cameraList)},
                               {"lenses", std::move(lensList)},
                               {"connectedCameras", OrderedJSON::Array{}}};
}

// Places are gathered from the photos at each call, like the equipment. The key puts the country
// before the city, so the list is sorted by country, and towns of the same name in two countries
// stay apart.
OrderedJSON places(const GraphQLCall& call) {
    // What is gathered for one town. `first` is the photo met first in the store's order and lends
    // its state, country code and position; it need not be the earliest one. `firstVisit` is the
    // earliest time over all the town's photos.
    struct Visit {
        const StoredPhoto* first = nullptr;
        std::int64_t count = 0;
        double firstVisit = 0;
    };
    std::map<std::pair<std::string, std::string>, Visit> visits;
    for (const StoredPhoto& photo : call.store.photos) {
        // Both are needed, since they form the key together. A photo with only one of them adds to
        // no place.
        if (!photo.city || !photo.country) {
            continue;
        }
        Visit& visit = visits[{*photo.country, *photo.city}];
        // A photo without a capture time counts from its upload instead, so it still has a moment
        // to compare.
        const double when = photo.capturedSeconds.value_or(static_cast<double>(photo.createdAt));
        // This must come before `first` is set. The empty `first` marks a new entry whose time is
        // not yet real; were it set already, the starting 0 would stay as the first visit, because
        // no time after 1970 is below it.
        if (!visit.first || when < visit.firstVisit) {
            visit.firstVisit = when;
        }
        if (!visit.first) {
            visit.first = &photo;
        }
        ++visit.count;
    }
    OrderedJSON::Array list;
    std::int64_t id = 1;
    for (const auto& [key, visit] : visits) {
        // `visit.first` is not null here: an entry comes into the map only in the loop above,
        // which sets it in the same pass.
        list.push_back(OrderedJSON::Object{{"__typename", "UserPlace"},
                                           {"id", id++},
                                           {"city", key.second},
                                           {"state", visit.first->state.value_or("")},
                                           {"country", key.first},
                                           {"countryCode", visit.first->countryCode.value_or("")},
                                           {"latitude", visit.first->latitude.value_or(0)},
                                           {"longitude", visit.first->longitude.value_or(0)},
                                           {"imageCount", visit.count},
                                           {"firstVisitedAt", visit.firstVisit},
                                           {"createdAt", 1767225600}});
    }
    return OrderedJSON::Object{{"__typename", "User"}, {"id", call.accountID}, {"places", std::move(list)}};
}

// The present time as it is kept in a photo's `archivedAt`: UTC to the whole second with a closing
// "Z", the fraction cut off.
std::string isoNow() {
    const std::time_t seconds = static_cast<std::time_t>(now());
    std::tm parts{};
    ::gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// Videos have one condition, a search in the file name, and a search that is no string is ignored.
// The latest upload comes first and the higher id settles equal times. As in libraryOrder, the
// pointers lead into the store and end with any change to its videos.
std::vector<const StoredVideo*> videoOrder(const MediaStore& store, const OrderedJSON* filter) {
    std::vector<const StoredVideo*> out;
    const OrderedJSON* search = filter ? filter->member("search") : nullptr;
    for (const StoredVideo& video : store.videos) {
        if (!search || !search->stringValue() || containsFolded(video.filename, *search->stringValue())) {
            out.push_back(&video);
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const StoredVideo* a, const StoredVideo* b) {
        return a->createdAt != b->createdAt ? a->createdAt > b->createdAt : a->id > b->id;
    });
    return out;
}

// findPhoto looks through a const store. Taking the const off again is allowed here because this
// function is given the store itself as changeable. An unknown id stays null, so callers must
// check before writing.
StoredPhoto* mutablePhoto(MediaStore& store, std::int64_t id) {
    return const_cast<StoredPhoto*>(findPhoto(store, id));
}

} // namespace

// Case is folded for ASCII letters only: "lisbon" finds "Lisbon", but "REYKJAVÍK" does not find
// "Reykjavík", since the accented letters keep their own bytes. An empty part is found in any
// text.
bool containsFolded(const std::string& text, const std::string& part) {
    return Text::asciiLowercased(text).find(Text::asciiLowercased(part)) != std::string::npos;
}

// One page of the photos a filter lets through, each as a full node. The whole list is filtered
// and sorted before it is cut, because the page's bounds only mean something in the final order.
OrderedJSON imagesConnection(const GraphQLCall& call, const OrderedJSON* filter, const Page& page,
                             bool newestUploadFirst) {
    auto ordered = libraryOrder(call.store, filter);
    if (newestUploadFirst) {
        // Replaces the capture order with the upload order. The filter has been applied by then,
        // so the same photos are listed and only their sequence changes.
        std::stable_sort(ordered.begin(), ordered.end(), [](const StoredPhoto* a, const StoredPhoto* b) {
            return a->createdAt != b->createdAt ? a->createdAt > b->createdAt : a->imageId > b->imageId;
        });
    }
    // The bounds are worked out against the filtered count, not the size of the store, so the loop
    // below stays within `ordered`.
    const PageSlice part = slice(page, ordered.size());
    OrderedJSON::Array edges;
    for (std::size_t i = part.begin; i < part.end; ++i) {
        edges.push_back(photoNode(call, *ordered[i]));
    }
    OrderedJSON info = part.info;
    return connection("ImageConnection", std::move(edges), std::move(info));
}

// The photo in the shape the library, the single photo and the unarchive answers share; a member
// added here reaches all three. It reads only what is stored, so measureMedia has to have run for
// a received photo to show its size and camera.
OrderedJSON photoNode(const GraphQLCall& call, const StoredPhoto& photo) {
    // Stays null for a photo without a city. With one, the display name joins city and country, as
    // in "Lisbon, Portugal".
    OrderedJSON place = nullptr;
    if (photo.city) {
        place = OrderedJSON::Object{{"__typename", "NominatimGeo"},
                                    {"name", *photo.city},
                                    {"displayName", *photo.city + ", " + photo.country.value_or("")}};
    }
    // The same 400 that mediaFile uses to make the thumbnail; the two must change together, or the
    // node announces a size the picture does not have. The scale is capped at 1 so that small
    // photos are not enlarged: 6000 by 4000 becomes 400 by 267, while 96 by 64 stays. An
    // unmeasured photo gets scale 0, hence null sides.
    const int thumbSide = 400;
    const double scale = photo.width > 0 && photo.height > 0
                             ? std::min(1.0, thumbSide / double(std::max(photo.width, photo.height)))
                             : 0;
    return OrderedJSON::Object{
        {"__typename", "Image"},
        {"id", photo.imageId},
        {"filename", photo.name},
        {"originalFilename", photo.name},
        {"thumbnailUrl", photoURL(call.baseURL, photo.imageId, "thumbnail")},
        {"url", photoURL(call.baseURL, photo.imageId, "original")},
        {"fullsizeUrl", photoURL(call.baseURL, photo.imageId, "fullsize")},
        {"blurhash", nullptr},
        {"width", optionalSide(photo.width)},
        {"height", optionalSide(photo.height)},
        {"thumbnailWidth", optionalSide(static_cast<int>(std::lround(photo.width * scale)))},
        {"thumbnailHeight", optionalSide(static_cast<int>(std::lround(photo.height * scale)))},
        {"sizeBytes", static_cast<double>(photo.sizeBytes)},
        {"mimeType", mimeTypeOf(photo.name)},
        {"extension", Text::lowercasedPathExtension(photo.name)},
        {"capturedAt", optionalNumber(photo.capturedSeconds)},
        {"cameraMake", optionalText(photo.cameraMake)},
        {"cameraModel", optionalText(photo.cameraModel)},
        {"lensModel", optionalText(photo.lensModel)},
        {"focalLength", optionalNumber(photo.focalLength)},
        {"focalLength35mm", optionalNumber(photo.focalLength)},
        {"aperture", optionalNumber(photo.aperture)},
        {"exposureTime", optionalText(photo.exposureTime)},
        {"iso", photo.iso ? OrderedJSON(*photo.iso) : OrderedJSON(nullptr)},
        {"latitude", optionalNumber(photo.latitude)},
        {"longitude", optionalNumber(photo.longitude)},
        {"city", optionalText(photo.city)},
        {"state", optionalText(photo.state)},
        {"country", optionalText(photo.country)},
        {"place", std::move(place)},
        {"displayName", photo.name},
        {"aiTitle", nullptr},
        {"aiDescription", nullptr},
        {"rate", optionalNumber(photo.rate)},
        {"status", "completed"},
        {"rotation", 0},
        {"originalRotation", 0},
        {"archivedAt", optionalText(photo.archivedAt)},
        {"isOwner", true},
        {"journeys", journeysOf(call.store, photo.imageId, false)},
        {"tags", OrderedJSON::Array{}},
        {"faces", OrderedJSON::Array{}},
        {"faceMatches", OrderedJSON::Array{}},
        {"editedImages", OrderedJSON::Array{}},
        {"createdAt", photo.createdAt}};
}

namespace {

// A stream's four-character code as the service names the codec ("avc1", "mp4a"); none when the
// container stores none. The code is four bytes of the file, whatever they are.
OrderedJSON codecText(const std::optional<std::string>& fourCC) {
    if (!fourCC) {
        return nullptr;
    }
    // Repaired before anything else, since arbitrary bytes need not be UTF-8 and would not fit in
    // JSON text. The trimming then takes off the blanks that pad short codes to four bytes, so
    // "raw " is told as "raw". The trimmed view points into `text`, which therefore has to stay a
    // named variable.
    const std::string text = Text::repairedUTF8(*fourCC);
    const std::string_view trimmed = Text::trimmingSpacesAndTabs(text);
    return trimmed.empty() ? OrderedJSON(nullptr) : OrderedJSON(std::string(trimmed));
}

// For facts where zero means "not stated", such as a rate or a duration. NaN and infinity also
// become null, because JSON has no way to write them.
OrderedJSON positiveNumber(const std::optional<double>& value) {
    return value && std::isfinite(*value) && *value > 0 ? OrderedJSON(*value) : OrderedJSON(nullptr);
}

// The sign is dropped and the side rounded, so -1920 is told as 1920 and 1079.6 as 1080. Whether
// it is finite is checked first, because rounding NaN or infinity to a whole number has no defined
// result. A side that rounds to 0 becomes null.
OrderedJSON displaySide(double side) {
    return std::isfinite(side) ? optionalSide(static_cast<int>(std::lround(std::fabs(side))))
                               : OrderedJSON(nullptr);
}

} // namespace

// The video in the shape both the list and the single video answer use. A video whose file gave no
// facts still gets a full node with its name, size and addresses; whatever would come from the
// streams is null and `hasAudio` is false.
OrderedJSON videoNode(const GraphQLCall& call, const StoredVideo& video) {
    // Each pointer depends on the one before and is null when its part is missing: no facts means
    // neither picture nor sound, and a file with sound only has a null `picture`. The members
    // below need test only the pointer they read.
    const MediaFacts* facts = video.facts ? &*video.facts : nullptr;
    const VideoStreamFacts* picture = facts && facts->video ? &*facts->video : nullptr;
    const AudioStreamFacts* sound = facts && facts->audio ? &*facts->audio : nullptr;
    // The sum of the rates the streams state. 8,000,000 for the picture and 128,000 for the sound
    // give 8,128,000; if only one states a rate, that one stands alone. It stays empty, and so
    // null, when neither does.
    std::optional<double> bitrate;
    if (picture && picture->dataRate) {
        bitrate = *picture->dataRate;
    }
    if (sound && sound->dataRate) {
        bitrate = bitrate.value_or(0) + *sound->dataRate;
    }
    std::optional<double> recorded;
    if (facts && facts->creationDate) {
        // Counted as a double, so a fraction of a second in the file's date is kept.
        recorded = std::chrono::duration<double>(facts->creationDate->time_since_epoch()).count();
    }
    // "und" is the standard code for an undetermined language. It names none, so it is told as
    // null, just like a missing or empty one.
    const bool namedLanguage =
        sound && sound->language && !sound->language->empty() && *sound->language != "und";
    return OrderedJSON::Object{
        {"__typename", "Video"},
        {"id", video.id},
        {"title", fs::path(video.filename).stem().string()},
        {"titleZh", nullptr},
        {"description", nullptr},
        {"descriptionZh", nullptr},
        {"hashtags", OrderedJSON::Array{}},
        {"links", OrderedJSON::Array{}},
        {"subtitles", OrderedJSON::Array{}},
        {"audioTracks", OrderedJSON::Array{}},
        {"filename", video.filename},
        {"sizeBytes", static_cast<double>(video.sizeBytes)},
        {"mimeType", mimeTypeOf(video.filename)},
        {"durationSeconds", positiveNumber(facts ? std::optional(facts->durationSeconds) : std::nullopt)},
        {"width", picture ? displaySide(picture->displayWidth) : OrderedJSON(nullptr)},
        {"height", picture ? displaySide(picture->displayHeight) : OrderedJSON(nullptr)},
        {"status", "completed"},
        {"url", call.baseURL + mediaBase + "videos/" + std::to_string(video.id) + "/original"},
        {"thumbnailUrl", call.baseURL + mediaBase + "videos/" + std::to_string(video.id) + "/thumbnail"},
        {"blurhash", nullptr},
        {"createdAt", video.createdAt},
        {"updatedAt", video.createdAt},
        {"recordedAt", recorded ? OrderedJSON(*recorded) : OrderedJSON(nullptr)},
        {"journeys", journeysOf(call.store, video.id, true)},
        // The container as the file's name says it, the way the uploader names it too.
        {"containerFormat", picture && !Text::lowercasedPathExtension(video.filename).empty()
                                ? OrderedJSON(Text::lowercasedPathExtension(video.filename))
                                : OrderedJSON(nullptr)},
        {"videoCodec", picture ? codecText(picture->fourCC) : OrderedJSON(nullptr)},
        {"audioCodec", sound ? codecText(sound->fourCC) : OrderedJSON(nullptr)},
        {"bitrateBps", positiveNumber(bitrate)},
        {"frameRate", positiveNumber(picture ? picture->nominalFrameRate : std::nullopt)},
        {"hasAudio", sound != nullptr},
        {"audioLanguage",
         namedLanguage ? OrderedJSON(Text::repairedUTF8(*sound->language)) : OrderedJSON(nullptr)},
        {"transcript", nullptr}};
}

namespace {

// A member of the right name but another kind counts as missing. textAt and numberAt both accept
// the null this gives, so a file without the group needs no check of its own at the place of use.
const ImageProperty* groupOf(const ImageProperty& properties, std::string_view name) {
    const ImageProperty* group = properties.member(name);
    return group && group->kind == ImageProperty::Kind::group ? group : nullptr;
}

// Empty text counts as absent. That keeps blank names out of the camera and lens lists, and lets
// readCaptureFacts go on to its second source for the lens.
std::optional<std::string> textAt(const ImageProperty* group, std::string_view key) {
    const ImageProperty* value = group ? group->member(key) : nullptr;
    if (!value || value->kind != ImageProperty::Kind::text || value->text.empty()) {
        return std::nullopt;
    }
    return value->text;
}

// Reads a number that may stand alone or as the first element of an array. EXIF allows several ISO
// values, so a speed stored as [400] is read as 400. An empty array is still of the array kind and
// is turned down by the check that follows.
std::optional<double> numberAt(const ImageProperty* group, std::string_view key) {
    const ImageProperty* value = group ? group->member(key) : nullptr;
    if (value && value->kind == ImageProperty::Kind::array && !value->elements.empty()) {
        value = &value->elements.front();
    }
    if (!value || value->kind != ImageProperty::Kind::number || !std::isfinite(value->number)) {
        return std::nullopt;
    }
    return value->number;
}

// The camera, lens, exposure and position a received photo's EXIF names, as the service reads
// them from what it was sent. The seeded photos carry their facts already.
void readCaptureFacts(StoredPhoto& photo) {
    // Any one of these shows that the facts are known, and the file is then not read. Without this
    // the seeded photos would lose theirs, because the assignments below overwrite with "none"
    // whatever the file does not name, and the generated pictures carry no camera data.
    if (photo.cameraMake || photo.cameraModel || photo.lensModel || photo.latitude) {
        return;
    }
    const auto properties = ImageSource::properties(photo.storedPath);
    if (!properties) {
        return;
    }
    // Make and model are TIFF tags, while the exposure and the lens stand in the Exif group. Some
    // files name the lens only in the auxiliary group, so that one is asked second.
    const ImageProperty* tiff = groupOf(*properties, "{TIFF}");
    const ImageProperty* exif = groupOf(*properties, "{Exif}");
    const ImageProperty* aux = groupOf(*properties, "{ExifAux}");
    photo.cameraMake = textAt(tiff, "Make");
    photo.cameraModel = textAt(tiff, "Model");
    photo.lensModel = textAt(exif, "LensModel");
    if (!photo.lensModel) {
        photo.lensModel = textAt(aux, "LensModel");
    }
    photo.focalLength = numberAt(exif, "FocalLength");
    photo.aperture = numberAt(exif, "FNumber");
    if (const auto iso = numberAt(exif, "ISOSpeedRatings")) {
        photo.iso = static_cast<std::int64_t>(std::lround(*iso));
    }
    // Written the way exposure times are usually shown: 0.004 seconds becomes "1/250" and 2
    // seconds becomes "2". Zero and negative values are left out before the division.
    if (const auto exposure = numberAt(exif, "ExposureTime"); exposure && *exposure > 0) {
        photo.exposureTime = *exposure < 1 ? "1/" + std::to_string(std::lround(1 / *exposure))
                                           : std::to_string(std::lround(*exposure));
    }
    // Latitude and longitude are set together or not at all, so a photo never gets half a position
    // from its file.
    if (const auto position = exifPosition(*properties)) {
        photo.latitude = position->first;
        photo.longitude = position->second;
    }
}

// As far from a city as the application's own reverse geocoding still names it.
constexpr double placeReachKilometres = 50;

// The city a photo's position lies in or near, as the seeded photos name theirs: a received photo
// with GPS had a position and no place. Also for photos received before their place was named.
void namePlace(StoredPhoto& photo) {
    // A city already named is kept, which makes it harmless to call this again for the same photo.
    // Both coordinates are needed for the lookup.
    if (photo.city || !photo.latitude || !photo.longitude) {
        return;
    }
    // None when no city lies within the reach, as for a photo taken at sea. The photo then keeps
    // its position and has no place.
    const auto index = Places::nearestCity(*photo.latitude, *photo.longitude, placeReachKilometres);
    const auto city = index ? Places::city(*index) : std::nullopt;
    if (!city) {
        return;
    }
    // An empty text in the city data means there is nothing to name. Kept as absent, it reaches
    // the node as null and not as an empty string.
    const auto given = [](const std::string& text) {
        return text.empty() ? std::nullopt : std::optional<std::string>(text);
    };
    photo.city = city->name;
    photo.state = given(city->state);
    photo.country = given(city->country);
    photo.countryCode = given(city->countryCode);
}

} // namespace

// The signed position in degrees, north and east positive. EXIF stores the amount and the
// direction apart, so 9.1393 with the reference "W" becomes -9.1393. None when either number is
// missing.
std::optional<std::pair<double, double>> exifPosition(const ImageProperty& properties) {
    const ImageProperty* gps = groupOf(properties, "{GPS}");
    const auto latitude = numberAt(gps, "Latitude");
    const auto longitude = numberAt(gps, "Longitude");
    if (!latitude || !longitude) {
        return std::nullopt;
    }
    // Only the first letter counts, in either case. A missing reference leaves the number as it
    // stands, which reads it as north or east.
    const auto southOrWest = [&](std::string_view ref, char negative) {
        const auto text = textAt(gps, ref);
        return text && !text->empty() && Text::asciiUppercased(text->front()) == negative;
    };
    const double north = southOrWest("LatitudeRef", 'S') ? -*latitude : *latitude;
    const double east = southOrWest("LongitudeRef", 'W') ? -*longitude : *longitude;
    // Values off the globe reject the whole position, not just the one that is wrong, so that no
    // place is looked up from a broken pair.
    if (std::fabs(north) > 90 || std::fabs(east) > 180) {
        return std::nullopt;
    }
    return std::pair(north, east);
}

// Reads from the files what the store does not know yet: the size, camera and position of photos
// and the stream facts of videos. libraryOperation calls it before each answer, so a received file
// is read when the library is next asked for, and the `measured` mark keeps that to one reading.
// It takes no lock itself.
void measureMedia(MediaStore& store) {
    for (StoredPhoto& photo : store.photos) {
        if (!photo.measured) {
            // Marked before the attempt, so a file that cannot be read is not tried again at each
            // request. Its sides then stay as they were.
            photo.measured = true;
            if (auto pixels = ImageSource::pixelSize(photo.storedPath)) {
                photo.width = pixels->first;
                photo.height = pixels->second;
            }
            readCaptureFacts(photo);
        }
        // Outside the `measured` check on purpose: a photo measured earlier may still lack a
        // place. namePlace returns at once for those that have one.
        namePlace(photo);
    }
    for (StoredVideo& video : store.videos) {
        if (!video.measured) {
            // As with photos, set before reading, since readFacts may throw and the mark has to
            // stand then too.
            video.measured = true;
            try {
                video.facts = MediaFile::readFacts(video.storedPath);
            } catch (const std::exception&) {
                // Bytes that are no video the service reads have no facts to tell.
            }
        }
    }
}

// Answers the operations that concern the library and returns none for any other name, so the
// caller can tell "not mine" from an answer. Operations on a missing id differ: asking for a photo
// or video gives null, deleting a video gives false, and unarchiving gives an error.
std::optional<ScriptedResponse> libraryOperation(GraphQLCall& call) {
    const std::string& operation = call.operation;
    const OrderedJSON* variables = call.variables;
    MediaStore& store = call.store;
    // Must come before any node is built, because the nodes only read what is stored; a photo
    // received just now would otherwise be listed without its size, camera and city.
    measureMedia(store);
    if (operation == "MacLibrary" || operation == "DesktopLibrary") {
        const Page page = pageOf(variables);
        // A page request that cannot be read is answered as an error of the operation, before any
        // sorting is done.
        if (page.error) {
            return operationError(*page.error);
        }
        const OrderedJSON* filter = variables ? variables->member("filter") : nullptr;
        // A filter sent as an explicit null means the same as none sent. It is turned into a null
        // pointer here, the one form of "no filter" the functions below test for.
        if (filter && filter->isNull()) {
            filter = nullptr;
        }
        return selectedData(OrderedJSON::Object{{"images", imagesConnection(call, filter, page)}},
                            call.document);
    }
    if (operation == "MyEquipment") {
        return selectedData(OrderedJSON::Object{{"me", equipment(call)}}, call.document);
    }
    if (operation == "PlacesQuery") {
        return selectedData(OrderedJSON::Object{{"me", places(call)}}, call.document);
    }
    if (operation == "MacPhoto") {
        const auto id = integerVariable(variables, "id");
        const StoredPhoto* photo = id ? findPhoto(store, *id) : nullptr;
        return selectedData(OrderedJSON::Object{{"image", photo ? photoNode(call, *photo) : OrderedJSON()}},
                            call.document);
    }
    if (operation == "MacArchiveImages") {
        // Photos already archived, and ids the account does not hold, are not counted.
        std::int64_t changed = 0;
        // Taken once, so all photos archived by one request carry the same time.
        const std::string when = isoNow();
        for (std::int64_t id : integerList(variables ? variables->member("ids") : nullptr)) {
            // The time of the first archiving is kept. An id listed twice is counted once, because
            // the first pass has already set `archivedAt`.
            if (StoredPhoto* photo = mutablePhoto(store, id); photo && !photo->archivedAt) {
                photo->archivedAt = when;
                ++changed;
            }
        }
        return selectedData(OrderedJSON::Object{{"archiveImages", changed}}, call.document);
    }
    if (operation == "UnarchiveImage") {
        const auto id = integerVariable(variables, "id");
        StoredPhoto* photo = id ? mutablePhoto(store, *id) : nullptr;
        if (!photo) {
            return operationError("Image not found");
        }
        // Clearing the time is all it takes to bring the photo back into the normal library, since
        // matches looks at nothing else for this. A photo that was not archived is answered in the
        // same way, without an error.
        photo->archivedAt.reset();
        return selectedData(OrderedJSON::Object{{"unarchiveImage", photoNode(call, *photo)}}, call.document);
    }
    if (operation == "VideosQuery") {
        const Page page = pageOf(variables);
        if (page.error) {
            return operationError(*page.error);
        }
        const OrderedJSON* filter = variables ? variables->member("filter") : nullptr;
        const auto ordered = videoOrder(store, filter && !filter->isNull() ? filter : nullptr);
        const PageSlice part = slice(page, ordered.size());
        OrderedJSON::Array edges;
        for (std::size_t i = part.begin; i < part.end; ++i) {
            edges.push_back(videoNode(call, *ordered[i]));
        }
        return selectedData(
            OrderedJSON::Object{{"videos", connection("VideoConnection", std::move(edges), part.info)}},
            call.document);
    }
    if (operation == "VideoQuery") {
        const auto id = integerVariable(variables, "id");
        const StoredVideo* video = id ? findVideo(store, *id) : nullptr;
        return selectedData(OrderedJSON::Object{{"video", video ? videoNode(call, *video) : OrderedJSON()}},
                            call.document);
    }
    if (operation == "DeleteVideoMutation") {
        const auto id = integerVariable(variables, "id");
        // A request without a usable id matches no video and ends as "not deleted".
        auto found = std::find_if(store.videos.begin(), store.videos.end(),
                                  [&](const StoredVideo& video) { return id && video.id == *id; });
        const bool deleted = found != store.videos.end();
        if (deleted) {
            // Erasing ends `found` and any pointer to a later video, so the journeys are cleaned
            // by `*id`, which must be set for a video to have been found. Only the record goes;
            // the stored file is not touched here.
            store.videos.erase(found);
            for (StoredJourney& journey : store.journeys) {
                // Without this a journey would go on holding the id of a video that no longer
                // exists.
                std::erase(journey.videoIds, *id);
            }
        }
        return selectedData(OrderedJSON::Object{{"deleteVideo", deleted}}, call.document);
    }
    return std::nullopt;
}

// The record of a photo as it arrives, with the upload time set to now. Size in pixels, camera and
// place are not filled in; measureMedia reads them from the file at `storedPath`, so the file has
// to be there by then.
StoredPhoto receivedPhoto(std::int64_t id, std::string name, std::optional<std::string> capturedAt,
                          std::string storedPath, std::uint64_t size) {
    StoredPhoto photo;
    photo.imageId = id;
    photo.name = std::move(name);
    // Has to come before the next step, which moves the text away. Text that is no date leaves the
    // seconds empty, and the photo then sorts after the dated ones.
    photo.capturedSeconds = secondsOf(capturedAt);
    photo.capturedAt = std::move(capturedAt);
    photo.storedPath = std::move(storedPath);
    photo.sizeBytes = size;
    photo.createdAt = now();
    return photo;
}

// Adds three photos and one video and moves `nextID` on by four. It does not look at what the
// store holds, so a second call would add them all again; it belongs to a store that is still new.
// The files are written into `folder`, which is created if needed.
void seedLibrary(MediaStore& store, std::int64_t& nextID, const std::string& folder) {
    fs::create_directories(folder);
    struct Seed {
        const char* name;
        const char* captured;
        const char* make;
        const char* model;
        const char* lens;
        double focal, aperture;
        const char* exposure;
        std::int64_t iso;
        const char* city;
        const char* state;
        const char* country;
        const char* countryCode;
        double latitude, longitude, rate;
    };
    // Two photos share a camera and a town and the third shares neither, so grouping shows both a
    // count of two and a count of one. Their coordinates in Lisbon differ slightly; the place list
    // takes the first.
    const Seed seeds[] = {
        {"DSCF0412.JPG", "2025-09-14T07:42:10", "FUJIFILM", "X-T5", "XF16-55mmF2.8 R LM WR", 23, 4, "1/250",
         160, "Lisbon", "Lisbon", "Portugal", "PT", 38.7223, -9.1393, 4},
        {"DSCF0413.JPG", "2025-09-14T19:05:31", "FUJIFILM", "X-T5", "XF56mmF1.2 R WR", 56, 1.2, "1/60", 800,
         "Lisbon", "Lisbon", "Portugal", "PT", 38.7139, -9.1334, 5},
        {"IMG_2201.JPG", "2025-06-02T12:15:00", "Canon", "EOS R6", "RF24-105mm F4 L IS USM", 105, 8, "1/500",
         100, "Bergen", "Vestland", "Norway", "NO", 60.3913, 5.3221, 3},
    };
    int index = 0;
    for (const Seed& seed : seeds) {
        // A small gradient of its own colour, so that each seeded photo's pictures differ.
        Bitmap bitmap{.width = 96, .height = 64, .layout = Bitmap::Layout::rgb, .pixels = {}};
        // Three bytes a pixel with no padding between rows, 96 * 64 * 3 = 18,432 in all. The
        // offset below counts on that: the pixel at x 1, y 1 starts at (96 + 1) * 3 = 291.
        bitmap.pixels.resize(static_cast<std::size_t>(bitmap.width * bitmap.height * 3));
        for (int y = 0; y < bitmap.height; ++y) {
            for (int x = 0; x < bitmap.width; ++x) {
                auto* pixel = &bitmap.pixels[static_cast<std::size_t>((y * bitmap.width + x) * 3)];
                // For the indexes 0 to 2 the colours stay within a byte: red reaches 60 * 2 + 95 =
                // 215 at most, and blue falls to 100 at the least. A fourth seed would take red to
                // 275, which wraps round.
                pixel[0] = static_cast<std::uint8_t>(60 * index + x);
                pixel[1] = static_cast<std::uint8_t>(2 * y + 40);
                pixel[2] = static_cast<std::uint8_t>(200 - 50 * index);
            }
        }
        const std::string path = folder + "/seeded-" + seed.name;
        // Written before the record is made, because the size is taken from the file on disk and
        // file_size throws if there is none.
        writeText(path, ImageFile::jpegData(bitmap).value_or(""));
        StoredPhoto photo =
            receivedPhoto(nextID++, seed.name, std::string(seed.captured), path, fs::file_size(path));
        // Replaces the present time from receivedPhoto with a fixed one, a second apart for each
        // seed, so that the upload order is the same at every start.
        photo.createdAt = 1767225600 + index;
        // Known facts are set here, and they are what keeps readCaptureFacts from reading the
        // generated file. The pixel size is left to measureMedia, which finds 96 by 64.
        photo.cameraMake = seed.make;
        photo.cameraModel = seed.model;
        photo.lensModel = seed.lens;
        photo.focalLength = seed.focal;
        photo.aperture = seed.aperture;
        photo.exposureTime = seed.exposure;
        photo.iso = seed.iso;
        photo.city = seed.city;
        photo.state = seed.state;
        photo.country = seed.country;
        photo.countryCode = seed.countryCode;
        photo.latitude = seed.latitude;
        photo.longitude = seed.longitude;
        photo.rate = seed.rate;
        store.photos.push_back(std::move(photo));
        ++index;
    }
    const std::string video = folder + "/seeded-Harbour.mp4";
    // The size in the record below is written out by hand and must equal the number of bytes put
    // into the file here.
    writeText(video, std::string(4096, '\x5a'));
    store.videos.push_back({nextID++, "Harbour.mp4", 4096, video, 1767225600});
}

// Fills the store up to `count` photos from this folder and does not add that many each time: with
// 100 held and 150 asked for, it adds 50. Photos from elsewhere are not counted, and a smaller
// count removes nothing.
void seedManyPhotos(MediaStore& store, std::int64_t& nextID, const std::string& folder, std::size_t count) {
    // The closing slash matters for the comparison: without it a folder named "many" would also
    // claim photos kept in "many-more".
    const std::string prefix = folder + "/";
    std::size_t held = 0;
    for (const StoredPhoto& photo : store.photos) {
        held += photo.storedPath.starts_with(prefix) ? 1 : 0;
    }
    if (held >= count) {
        return;
    }
    fs::create_directories(folder);
    // Sixteen pictures of colours of their own, each shared by every sixteenth photo: enough for a
    // grid that does not look like one picture, without thousands of files.
    constexpr int pictures = 16;
    std::vector<std::pair<std::string, std::uint64_t>> files;
    for (int index = 0; index < pictures; ++index) {
        Bitmap bitmap{.width = 96, .height = 64, .layout = Bitmap::Layout::rgb, .pixels = {}};
        bitmap.pixels.resize(static_cast<std::size_t>(bitmap.width * bitmap.height * 3));
        for (int y = 0; y < bitmap.height; ++y) {
            for (int x = 0; x < bitmap.width; ++x) {
                auto* pixel = &bitmap.pixels[static_cast<std::size_t>((y * bitmap.width + x) * 3)];
                // The remainder keeps each colour in a byte: for picture 15 at the right edge, 37
                // * 15 + 95 = 650 becomes 138. Blue needs no wrapping, as it only falls from 255
                // to 60.
                pixel[0] = static_cast<std::uint8_t>((37 * index + x) % 256);
                pixel[1] = static_cast<std::uint8_t>((91 * index + 2 * y) % 256);
                pixel[2] = static_cast<std::uint8_t>((255 - 13 * index) % 256);
            }
        }
        const std::string path = prefix + "picture-" + std::to_string(index) + ".jpg";
        // The file names do not change between runs, so pictures from an earlier one are used
        // again, and photos already held go on pointing at the same files.
        if (!fs::exists(path)) {
            writeText(path, ImageFile::jpegData(bitmap).value_or(""));
        }
        files.emplace_back(path, fs::file_size(path));
    }
    struct Camera {
        const char* make;
        const char* model;
        const char* lens;
        double focal, aperture;
        const char* exposure;
        std::int64_t iso;
    };
    const Camera cameras[] = {
        {"FUJIFILM", "X-T5", "XF16-55mmF2.8 R LM WR", 23, 4, "1/250", 160},
        {"Canon", "EOS R6", "RF24-105mm F4 L IS USM", 105, 8, "1/500", 100},
        {"SONY", "ILCE-7M4", "FE 35mm F1.8", 35, 1.8, "1/1000", 200},
        {"NIKON CORPORATION", "NIKON Z 6_2", "NIKKOR Z 50mm f/1.8 S", 50, 2.8, "1/125", 400},
    };
    struct Place {
        const char* city;
        const char* state;
        const char* country;
        const char* countryCode;
        double latitude, longitude;
    };
    const Place places[] = {
        {"Lisbon", "Lisbon", "Portugal", "PT", 38.7223, -9.1393},
        {"Bergen", "Vestland", "Norway", "NO", 60.3913, 5.3221},
        {"Kyoto", "Kyoto", "Japan", "JP", 35.0116, 135.7681},
        {"Reykjavík", "Capital Region", "Iceland", "IS", 64.1466, -21.9426},
        {"Cape Town", "Western Cape", "South Africa", "ZA", -33.9249, 18.4241},
        {"Vancouver", "British Columbia", "Canada", "CA", 49.2827, -123.1207},
    };
    // Newest first from the last day of 2025, about five hours apart, so that the days of the grid
    // hold a few photos each.
    constexpr std::int64_t newest = 1767225599;
    // Starts at the number held, so the new photos continue the series: name, time, camera and
    // place all follow from `i`, and filling up in two steps gives the same photos as one step
    // would, apart from their ids.
    for (std::size_t i = held; i < count; ++i) {
        // 17,713 seconds are 4 hours, 55 minutes and 13 seconds, just under five photos a day. As
        // this does not divide the day evenly, the time of day drifts from one day to the next.
        const std::int64_t captured = newest - static_cast<std::int64_t>(i) * 17'713;
        const std::time_t seconds = static_cast<std::time_t>(captured);
        std::tm utc{};
        ::gmtime_r(&seconds, &utc);
        char capturedText[32];
        std::strftime(capturedText, sizeof capturedText, "%Y-%m-%dT%H:%M:%S", &utc);
        char name[32];
        // Numbered from 1, so the first is "KRV_000001.JPG". Even the largest 64-bit number would
        // fit into the 32 characters.
        std::snprintf(name, sizeof name, "KRV_%06zu.JPG", i + 1);
        // Photo 16 shares its file with photo 0, photo 17 with photo 1. Many records thus point at
        // one path, and changing or removing a file affects all of them.
        const auto& [path, size] = files[i % files.size()];
        StoredPhoto photo = receivedPhoto(nextID++, name, std::string(capturedText), path, size);
        // Upload time equals capture time, so both sort orders of imagesConnection put these
        // photos in the same sequence.
        photo.createdAt = captured;
        // The sides are known from the bitmap above, so the mark saves measureMedia from opening
        // the same sixteen files once for each photo. They have to match the size drawn there.
        photo.measured = true;
        photo.width = 96;
        photo.height = 64;
        const Camera& camera = cameras[i % std::size(cameras)];
        photo.cameraMake = camera.make;
        photo.cameraModel = camera.model;
        photo.lensModel = camera.lens;
        photo.focalLength = camera.focal;
        photo.aperture = camera.aperture;
        photo.exposureTime = camera.exposure;
        photo.iso = camera.iso;
        // Whole-number division keeps seven photos in a row in one town: 0 to 6 in Lisbon, 7 to 13
        // in Bergen, and from 42 on in Lisbon again.
        const Place& place = places[(i / 7) % std::size(places)];
        photo.city = place.city;
        photo.state = place.state;
        photo.country = place.country;
        photo.countryCode = place.countryCode;
        // Spread over a few kilometres around the town.
        photo.latitude = place.latitude + static_cast<double>(static_cast<int>(i * 37 % 101) - 50) * 0.0004;
        // The remainder runs from 0 to 100, so the shift lies between -0.02 and 0.02 degrees. For
        // photo 1 it is (53 - 50) * 0.0004 = 0.0012. The cast to int comes before the subtraction,
        // because an unsigned value would wrap round instead of going below zero. Different
        // factors for the two axes keep the points from lying on one diagonal.
        photo.longitude = place.longitude + static_cast<double>(static_cast<int>(i * 53 % 101) - 50) * 0.0004;
        // Runs through 0 to 5, so each rating occurs equally often, give or take one.
        photo.rate = static_cast<double>(i % 6);
        store.photos.push_back(std::move(photo));
    }
}

// Answers the address of a stored file or of a picture made from it. None means that the address
// names nothing held here; a 404 of its own is given only when the item exists but no picture can
// be made of it. `mutex` must be the one that guards `store`, and the caller must not hold it
// already.
std::optional<ScriptedResponse> mediaFile(std::mutex& mutex, const MediaStore& store,
                                          const RecordedRequest& request,
                                          const std::vector<std::string>& segments,
                                          const std::string& derivedFolder) {
    // media (photos|videos) <id> <kind>
    if (segments.size() != 4 || (segments[1] != "photos" && segments[1] != "videos")) {
        return std::nullopt;
    }
    const std::string& kind = segments[3];
    // Digits only and at most 15 of them, so stoll can neither throw nor overflow: a 64-bit number
    // has room for 18 digits of any value. It also keeps separators and dots out of the file name
    // built from this segment further down.
    if (segments[2].empty() || segments[2].size() > 15 ||
        segments[2].find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const std::int64_t id = std::stoll(segments[2]);
    std::string stored;
    std::string name;
    {
        // Held only while path and name are copied. The copies stay valid if the record is changed
        // or removed afterwards, and the slow reading and decoding below does not hold up other
        // requests.
        std::lock_guard lock(mutex);
        if (segments[1] == "photos") {
            if (const StoredPhoto* photo = findPhoto(store, id)) {
                stored = photo->storedPath;
                name = photo->name;
            }
        } else if (const StoredVideo* video = findVideo(store, id)) {
            stored = video->storedPath;
            name = video->filename;
        }
    }
    // An id that is not held left the path empty.
    if (stored.empty()) {
        return std::nullopt;
    }
    ScriptedResponse answer;
    if (kind == "original" && segments[1] == "videos") {
        // Players read a video in ranges as they need its parts, the way a file server answers.
        return ScriptedResponse::ranged(request, readText(stored), mimeTypeOf(name));
    }
    if (kind == "original") {
        answer.body = readText(stored);
        answer.headers = {{"Content-Type", mimeTypeOf(name)}};
        return answer;
    }
    const bool photo = segments[1] == "photos";
    // Photos come in two made sizes, videos only with a poster. Any other kind is an address the
    // service does not have.
    if (photo ? (kind != "thumbnail" && kind != "fullsize") : kind != "thumbnail") {
        return std::nullopt;
    }
    // Made once from the received bytes and kept; a picture that cannot be decoded has none.
    const std::string made = derivedFolder + "/" + segments[1] + "-" + segments[2] + "-" + kind + ".jpg";
    // The name is made of type, id and kind, as in "photos-12-thumbnail.jpg", and whatever lies
    // there is served without a look at the original. This holds only as long as an id is not used
    // again for another file and a stored file does not change.
    if (!fs::exists(made)) {
        std::optional<std::string> bytes;
        if (photo) {
            // The picture is turned upright and bounded to 400 or 2048. The 400 is the figure
            // photoNode uses to announce the thumbnail's size.
            auto bitmap = ImageFile::orientedThumbnailOfFile(stored, kind == "thumbnail" ? 400 : 2048);
            bytes = bitmap ? ImageFile::jpegData(*bitmap) : std::nullopt;
        } else {
            bytes = posterJPEG(stored);
        }
        // Nothing is written in this case, so the next request for the same picture tries again.
        if (!bytes) {
            return ScriptedResponse::text(404, photo ? "No picture can be made of this photo\n"
                                                     : "No picture can be made of this video\n");
        }
        fs::create_directories(derivedFolder);
        // Written aside and moved in, so that a second request at once never reads half a file.
        const std::string aside = made + "." + std::to_string(::getpid()) + "-" +
                                  std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()));
        // Process and thread are part of the name, so two requests making the same picture at once
        // write to different files.
        writeText(aside, *bytes);
        // The rename stays within one folder and so swaps the file in as a whole, replacing one
        // that another request moved in first. Both were made from the same original, so it does
        // not matter which stays.
        fs::rename(aside, made);
    }
    answer.body = readText(made);
    answer.headers = {{"Content-Type", "image/jpeg"}};
    return answer;
}

} // namespace korvane::testing::localservice
