// The journeys' side of the local service: the account's journeys made of its photos and videos,
// listed, searched, opened, changed and filled as the journey screens ask.
#include "Imaging/Bitmap.h"
#include "Imaging/ImageFile.h"
#include "Text/ASCIICase.h"
#include "Text/TimeZone.h"
#include "testing/LocalService/LocalServiceStore.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <set>

namespace korvane::testing::localservice {

namespace {

// The pointer points into `store.journeys`, so it holds only until a journey is added or erased. A
// request without an id gives null, as an unknown id does, so callers can pass what
// `integerVariable` gives them and check once.
StoredJourney* findJourney(MediaStore& store, std::optional<std::int64_t> id) {
    if (!id) {
        return nullptr;
    }
    for (StoredJourney& journey : store.journeys) {
        if (journey.id == *id) {
            return &journey;
        }
    }
    return nullptr;
}

// Builds the address name from the ASCII letters and digits of the name, with the id at its end so
// that two journeys of one name still differ. "Rome & Paris!" with id 12 gives "rome-paris-12"; a
// name without such a character, or an empty one, gives "journey-12".
std::string slugOf(const std::string& name, std::int64_t id) {
    std::string out;
    for (char c : Text::asciiLowercased(name)) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            out += c;
        } else if (!out.empty() && out.back() != '-') {
            // One dash stands for a whole run of other characters: the test of `back()` keeps " &
            // " from giving three, and the test for empty keeps a dash from coming first.
            out += '-';
        }
    }
    // A name that ends in other characters has left a dash here, which would double with the one
    // put before the id.
    while (!out.empty() && out.back() == '-') {
        out.pop_back();
    }
    return (out.empty() ? "journey" : out) + "-" + std::to_string(id);
}

// The zone a journey's days are counted in: the one it names, else (none, or one the zone
// database does not know) UTC.
Text::TimeZone zoneOf(const StoredJourney& journey) {
    const auto named = journey.timezone ? Text::TimeZone::named(*journey.timezone) : std::nullopt;
    return named ? *named : Text::TimeZone::utc();
}

// The first instant of a day written "YYYY-MM-DD" in the zone, in seconds since 1970; none for
// text that is not such a day.
std::optional<double> dayStart(const std::string& day, const Text::TimeZone& zone) {
    // The exact length is checked first, so that the reads at fixed places below stay inside the
    // text.
    if (day.size() != 10 || day[4] != '-' || day[7] != '-') {
        return std::nullopt;
    }
    // Reads one field of fixed width. `from_chars` stops at the first character that is no digit
    // and skips no blanks, so the end is compared as well: "1x" would otherwise pass as month 1,
    // and " 1" fails outright.
    const auto number = [&](std::size_t at, std::size_t length) -> std::optional<int> {
        int value = 0;
        const char* begin = day.data() + at;
        const auto [end, error] = std::from_chars(begin, begin + length, value);
        if (error != std::errc() || end != begin + length) {
            return std::nullopt;
        }
        return value;
    };
    const auto year = number(0, 4), month = number(5, 2), date = number(8, 2);
    if (!year || !month || !date) {
        return std::nullopt;
    }
    // Three readable numbers need not be a day; the zone gives no start for one it does not
    // accept, and the text is refused like any other.
    const auto start = zone.startOfDay(*year, *month, *date);
    if (!start) {
        return std::nullopt;
    }
    // The duration is turned into seconds as a double, the form `dayNode` puts in the answer. In
    // UTC "1970-01-02" gives 86400.
    return std::chrono::duration<double>(start->time_since_epoch()).count();
}

// A day that is not set and one that cannot be read both become null.
OrderedJSON dayNode(const std::optional<std::string>& day, const Text::TimeZone& zone) {
    const auto seconds = day ? dayStart(*day, zone) : std::nullopt;
    return seconds ? OrderedJSON(*seconds) : OrderedJSON();
}

// The journey keeps ids only; they are looked up here in the order they were added. An id the
// library does not hold is passed over, so the result can be shorter than `imageIds`, and the
// counts in the answer are taken from the result. The pointers are good while the store's photos
// stay as they are.
std::vector<const StoredPhoto*> photosOf(const MediaStore& store, const StoredJourney& journey) {
    std::vector<const StoredPhoto*> out;
    for (std::int64_t id : journey.imageIds) {
        if (const StoredPhoto* photo = findPhoto(store, id)) {
            out.push_back(photo);
        }
    }
    return out;
}

// As `photosOf`, for the videos: order kept, ids without a video passed over.
std::vector<const StoredVideo*> videosOf(const MediaStore& store, const StoredJourney& journey) {
    std::vector<const StoredVideo*> out;
    for (std::int64_t id : journey.videoIds) {
        if (const StoredVideo* video = findVideo(store, id)) {
            out.push_back(video);
        }
    }
    return out;
}

// Describes the generated cover without drawing it. The URL ends in the path that
// `journeyPictureFile` takes apart, and the width and height are those of the bitmap it draws, so
// the two functions have to change together. It checks no photos itself; `journeyNode` calls it
// only for a journey that has some.
OrderedJSON generatedPictureNode(const GraphQLCall& call, const StoredJourney& journey) {
    const std::int64_t id = generatedPictureId(journey.id);
    return OrderedJSON::Object{{"__typename", "AiChatMessage"},
                               {"id", id},
                               {"resultUrl", call.baseURL + mediaBase + "journeys/" +
                                                 std::to_string(journey.id) + "/generated-cover"},
                               {"resultWidth", 480},
                               {"resultHeight", 320},
                               {"resultBlurhash", nullptr},
                               {"createdAt", journey.createdAt}};
}

} // namespace

// A journey with every field any journey operation asks of it; the paged members for the page
// the request names (the first page of 24 when it names none).
OrderedJSON journeyNode(const GraphQLCall& call, const StoredJourney& journey) {
    const auto photos = photosOf(call.store, journey);
    const auto videos = videosOf(call.store, journey);
    Page page = pageOf(call.variables);
    // A node has no way to answer an error, so a page that cannot be read falls back to the
    // default one. The operations that page check `pageOf` themselves before they come here.
    if (page.error) {
        page = Page{};
    }

    // A generated cover replaces the photo one, as the service's own does.
    const bool generatedCover = journey.aiCoverPictureId && !photos.empty();
    // The chosen cover is looked up in the whole library, not among the journey's own photos. With
    // none chosen, or one that is gone, the first photo stands in; a journey with neither has a
    // null cover.
    const StoredPhoto* cover = journey.coverImageId ? findPhoto(call.store, *journey.coverImageId) : nullptr;
    if (!cover && !photos.empty()) {
        cover = photos.front();
    }
    if (generatedCover) {
        cover = nullptr;
    }
    OrderedJSON::Array previews;
    // At most the first four photos, whatever page was asked for.
    for (std::size_t i = 0; i < photos.size() && i < 4; ++i) {
        previews.push_back(photoNode(call, *photos[i]));
    }

    OrderedJSON::Array placeEdges;
    // Places are told apart by the city's name alone, and the first photo of a city gives its
    // state and country. The size of the set after the insert is the id, so photos in Rome, Oslo
    // and Rome give Rome 1 and Oslo 2. A photo without a city adds nothing.
    std::set<std::string> seen;
    for (const StoredPhoto* photo : photos) {
        if (photo->city && seen.insert(*photo->city).second) {
            placeEdges.push_back(OrderedJSON::Object{{"__typename", "NominatimGeo"},
                                                     {"id", static_cast<std::int64_t>(seen.size())},
                                                     {"city", *photo->city},
                                                     {"state", photo->state.value_or("")},
                                                     {"country", photo->country.value_or("")}});
        }
    }

    // The images and the media are cut by the same page, each against its own total, so their page
    // infos can differ.
    const PageSlice imagePart = slice(page, photos.size());
    OrderedJSON::Array imageEdges;
    for (std::size_t i = imagePart.begin; i < imagePart.end; ++i) {
        imageEdges.push_back(photoNode(call, *photos[i]));
    }

    // The media of a journey: its photos in the order they were added, then its videos.
    const PageSlice mediaPart = slice(page, photos.size() + videos.size());
    OrderedJSON::Array mediaEdges;
    // One index runs over both lists. With 30 photos and 5 videos, index 29 is the last photo and
    // index 32 is `videos[2]`.
    for (std::size_t i = mediaPart.begin; i < mediaPart.end; ++i) {
        mediaEdges.push_back(i < photos.size() ? photoNode(call, *photos[i])
                                               : videoNode(call, *videos[i - photos.size()]));
    }

    // A journey with photos has one generated picture to offer as its cover.
    OrderedJSON::Array generated;
    if (!photos.empty()) {
        generated.push_back(generatedPictureNode(call, journey));
    }
    // Counted before the answer is put together, because `generated` is moved into it ahead of the
    // count and would be empty by then.
    const auto generatedCount = static_cast<std::int64_t>(generated.size());

    // The ids of all the videos found, not cut to the page.
    OrderedJSON::Array videoIds;
    for (const StoredVideo* video : videos) {
        videoIds.push_back(video->id);
    }

    return OrderedJSON::Object{
        {"__typename", "Journey"},
        {"id", journey.id},
        {"name", journey.name},
        {"slug", slugOf(journey.name, journey.id)},
        {"description", journey.description},
        {"permission", journey.permission},
        {"status", "ready"},
        {"isSecret", journey.isSecret},
        {"isOwner", true},
        {"imageCount", static_cast<std::int64_t>(photos.size())},
        {"videoCount", static_cast<std::int64_t>(videos.size())},
        // The days as the instants that begin them in the journey's zone, which the client reads
        // back in that zone.
        {"dateFrom", dayNode(journey.dateFrom, zoneOf(journey))},
        {"dateTo", dayNode(journey.dateTo, zoneOf(journey))},
        {"timezone", journey.timezone ? OrderedJSON(*journey.timezone) : OrderedJSON()},
        {"coverImage", cover ? photoNode(call, *cover) : OrderedJSON()},
        {"aiCoverImage", generatedCover ? generatedPictureNode(call, journey) : OrderedJSON()},
        {"previewImages", std::move(previews)},
        {"places",
         OrderedJSON::Object{{"__typename", "NominatimGeoResult"}, {"edges", std::move(placeEdges)}}},
        {"images", connection("ImageConnection", std::move(imageEdges), imagePart.info)},
        {"media", connection("JourneyMediaConnection", std::move(mediaEdges), mediaPart.info)},
        {"videoGeneration", OrderedJSON::Object{{"__typename", "VideoGeneration"},
                                                {"available", false},
                                                {"reason", "The local service makes no videos"}}},
        {"generatedVideos", OrderedJSON::Array{}},
        {"generatedImages",
         OrderedJSON::Object{{"__typename", "AiChatMessageConnection"},
                             {"edges", std::move(generated)},
                             {"pageInfo", OrderedJSON::Object{{"__typename", "PageInfo"},
                                                              {"totalCount", generatedCount},
                                                              {"hasNextPage", false}}}}},
        {"videoIds", std::move(videoIds)},
        {"createdAt", journey.createdAt},
        {"updatedAt", journey.updatedAt}};
}

namespace {

// Puts the fields under the signed-in account's user, which the queries ask through. The fields
// come by value so that their nodes can be moved out rather than copied.
OrderedJSON me(const GraphQLCall& call, OrderedJSON::Object fields) {
    OrderedJSON::Object out{{"__typename", "User"}, {"id", call.accountID}};
    for (auto& entry : fields.entries) {
        out.setValue(entry.key, std::move(entry.value));
    }
    return out;
}

// No object, no such member and a member that is not text all give none, so a null sent for a
// field counts as one not sent. The null check lets callers pass an input that may be missing.
std::optional<std::string> textOf(const OrderedJSON* object, std::string_view key) {
    const OrderedJSON* member = object ? object->member(key) : nullptr;
    const std::string* text = member ? member->stringValue() : nullptr;
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

// The days and zone an input carries, kept on the journey; the service's error when one of
// them is not what it stores. A clear flag removes the stored value; a day sent with it wins.
std::optional<ScriptedResponse> keepDates(const OrderedJSON* input, StoredJourney& journey) {
    // Only a true boolean sets a flag; a missing member or one of another type leaves it off.
    const auto flag = [&](std::string_view key) {
        const OrderedJSON* member = input ? input->member(key) : nullptr;
        return member && member->boolValue().value_or(false);
    };
    // The changes are made to a copy, so a refused day leaves the journey's days and zone as they
    // were.
    StoredJourney changed = journey;
    if (flag("clearDateFrom")) {
        changed.dateFrom.reset();
    }
    if (flag("clearDateTo")) {
        changed.dateTo.reset();
    }
    if (flag("clearTimezone")) {
        changed.timezone.reset();
    }
    // The name is kept as sent, even one the zone database does not know; `zoneOf` then counts the
    // days in UTC.
    if (auto zone = textOf(input, "timezone")) {
        changed.timezone = std::move(zone);
    }
    if (auto day = textOf(input, "dateFrom")) {
        changed.dateFrom = std::move(day);
    }
    if (auto day = textOf(input, "dateTo")) {
        changed.dateTo = std::move(day);
    }
    // Checked once everything is applied, against the zone the journey is about to have. A day
    // stored earlier is checked again too, since a new zone alone changes the instant it begins.
    for (const auto& day : {changed.dateFrom, changed.dateTo}) {
        if (day && !dayStart(*day, zoneOf(changed))) {
            return operationError("Dates are written YYYY-MM-DD: " + *day);
        }
    }
    // Only these three members are taken from the copy, the rest of the journey is not touched
    // here.
    journey.dateFrom = std::move(changed.dateFrom);
    journey.dateTo = std::move(changed.dateTo);
    journey.timezone = std::move(changed.timezone);
    return std::nullopt;
}

// The journey a mutation names, or the error the service answers.
std::optional<ScriptedResponse> missing(const StoredJourney* journey) {
    if (journey) {
        return std::nullopt;
    }
    return operationError("Journey not found");
}

// Adds or takes out videos for the two mutations, which differ in `field`, the name of the
// answer's member, and in what counts as a failure. With 5 in the journey and 99 not in the
// library, adding 5, 7 and 99 appends 7, answers a changed count of 1 and lists 99 as failed; 5 is
// neither changed nor failed.
ScriptedResponse videoChange(GraphQLCall& call, const char* field, bool adding) {
    StoredJourney* journey = findJourney(call.store, integerVariable(call.variables, "journeyId"));
    if (auto refused = missing(journey)) {
        return *refused;
    }
    std::int64_t changed = 0;
    OrderedJSON::Array failed;
    for (std::int64_t id : integerList(call.variables ? call.variables->member("videoIds") : nullptr)) {
        const bool member =
            std::find(journey->videoIds.begin(), journey->videoIds.end(), id) != journey->videoIds.end();
        // A video the account does not hold cannot be added; one that is not in the journey
        // cannot be taken out.
        if (adding ? !findVideo(call.store, id) : !member) {
            failed.push_back(id);
            continue;
        }
        if (adding && !member) {
            journey->videoIds.push_back(id);
            ++changed;
        } else if (!adding) {
            // Membership is looked up anew for each id, so an id named twice in one removal is
            // taken out the first time and listed as failed the second.
            std::erase(journey->videoIds, id);
            ++changed;
        }
    }
    // A call that changed nothing leaves the time alone, so the journey keeps its place in the
    // list, which is sorted by it.
    if (changed > 0) {
        journey->updatedAt = now();
    }
    return selectedData(
        OrderedJSON::Object{{field, OrderedJSON::Object{{"__typename", "JourneyVideosPayload"},
                                                        {"journey", journeyNode(call, *journey)},
                                                        {"changedCount", changed},
                                                        {"failedVideoIds", std::move(failed)}}}},
        call.document);
}

} // namespace

// Picks the answer by the operation's name and gives none for a name that is not a journey's. A
// refusal is an operation error; what succeeds is built as a full node and handed to
// `selectedData` with the request's document.
std::optional<ScriptedResponse> journeyOperation(GraphQLCall& call) {
    const std::string& operation = call.operation;
    const OrderedJSON* variables = call.variables;
    MediaStore& store = call.store;
    // Done ahead of every branch, so it has run before any photo's node is built.
    measureMedia(store);
    if (operation == "DesktopJourneys" || operation == "JourneysQuery") {
        const Page page = pageOf(variables);
        if (page.error) {
            return operationError(*page.error);
        }
        const std::optional<std::string> keyword = textOf(variables, "keyword");
        // Pointers into the store, which this branch does not change, so nothing is copied for the
        // sort.
        std::vector<const StoredJourney*> listed;
        for (const StoredJourney& journey : store.journeys) {
            if (!keyword || containsFolded(journey.name, *keyword) ||
                containsFolded(journey.description, *keyword)) {
                listed.push_back(&journey);
            }
        }
        // The newest changed first.
        std::stable_sort(listed.begin(), listed.end(), [](const StoredJourney* a, const StoredJourney* b) {
            // Journeys changed at the same time go by the higher id first. With a tie left open,
            // the order would rest on the order in the store.
            return a->updatedAt != b->updatedAt ? a->updatedAt > b->updatedAt : a->id > b->id;
        });
        // The page is cut after the search and the sort, so the total is the number of journeys
        // that match and not of all of them.
        const PageSlice part = slice(page, listed.size());
        OrderedJSON::Array edges;
        for (std::size_t i = part.begin; i < part.end; ++i) {
            edges.push_back(journeyNode(call, *listed[i]));
        }
        return selectedData(
            OrderedJSON::Object{{"me", me(call, {{"journeys", connection("JourneyConnection",
                                                                         std::move(edges), part.info)}})}},
            call.document);
    }
    // The four queries get the same node and differ only in what their documents select.
    if (operation == "JourneyDetailQuery" || operation == "DesktopJourneyHero" ||
        operation == "JourneyMedia" || operation == "JourneyCreations") {
        // The hero is answered even with a page that cannot be read, as `journeyNode` falls back
        // to the default page for it.
        if (operation != "DesktopJourneyHero") {
            if (const Page page = pageOf(variables); page.error) {
                return operationError(*page.error);
            }
        }
        // A journey that is gone, or not the account's, is null rather than an error.
        const StoredJourney* journey = findJourney(store, integerVariable(variables, "journeyId"));
        return selectedData(
            OrderedJSON::Object{
                {"me", me(call, {{"journey", journey ? journeyNode(call, *journey) : OrderedJSON()}})}},
            call.document);
    }
    if (operation == "CreateJourney") {
        const OrderedJSON* input = variables ? variables->member("input") : nullptr;
        // A missing name and one of blanks only are refused alike. A name that passes is kept as
        // sent, blanks at its ends included.
        std::string name = textOf(input, "name").value_or("");
        if (name.find_first_not_of(" \t\r\n") == std::string::npos) {
            return operationError("A journey needs a name");
        }
        StoredJourney journey;
        // The id is taken before the dates are checked, so a creation refused below still uses one
        // up.
        journey.id = call.nextID++;
        journey.name = std::move(name);
        journey.description = textOf(input, "description").value_or("");
        journey.permission = textOf(input, "permission").value_or("private");
        if (const OrderedJSON* secret = input ? input->member("isSecret") : nullptr) {
            journey.isSecret = secret->boolValue().value_or(false);
        }
        // Comes before the journey is put in the store, so a refused day leaves no half-made
        // journey behind.
        if (auto refused = keepDates(input, journey)) {
            return *refused;
        }
        // Both times come from one call of `now()`, so a new journey shows as not changed since it
        // was made.
        journey.createdAt = journey.updatedAt = now();
        store.journeys.push_back(journey);
        return selectedData(OrderedJSON::Object{{"createJourney", journeyNode(call, store.journeys.back())}},
                            call.document);
    }
    if (operation == "UpdateJourney") {
        const OrderedJSON* input = variables ? variables->member("input") : nullptr;
        StoredJourney* journey = findJourney(store, integerVariable(input, "id"));
        if (auto refused = missing(journey)) {
            return *refused;
        }
        // A member the input leaves out, or sends as something other than text, keeps its stored
        // value. A name may be left out but not blanked.
        if (auto name = textOf(input, "name")) {
            if (name->find_first_not_of(" \t\r\n") == std::string::npos) {
                return operationError("A journey needs a name");
            }
            journey->name = *name;
        }
        if (auto description = textOf(input, "description")) {
            journey->description = *description;
        }
        if (auto permission = textOf(input, "permission")) {
            journey->permission = *permission;
        }
        // The input is used here without a null check: the id that found the journey was read from
        // it. Unlike in a creation, a value that is not a boolean changes nothing.
        if (const OrderedJSON* secret = input->member("isSecret"); secret && secret->boolValue()) {
            journey->isSecret = *secret->boolValue();
        }
        // Any photo of the library will do as cover, in the journey or not. The generated cover is
        // dropped with the choice, because `journeyNode` would otherwise go on showing it in place
        // of the photo.
        if (auto cover = integerVariable(input, "coverImageId")) {
            if (!findPhoto(store, *cover)) {
                return operationError("Image not found");
            }
            journey->coverImageId = *cover;
            journey->aiCoverPictureId.reset();
        }
        // Read after the photo cover, so an input that names both ends with the generated one
        // shown. The photo's id stays stored beneath it.
        if (auto picture = integerVariable(input, "aiCoverMessageId")) {
            // A journey has one generated picture, with an id that follows from its own: journey
            // 12 takes 900012 and nothing else, and only while it lists a photo.
            if (*picture != generatedPictureId(journey->id) || journey->imageIds.empty()) {
                return operationError("Picture not found");
            }
            journey->aiCoverPictureId = *picture;
        }
        if (auto refused = keepDates(input, *journey)) {
            return *refused;
        }
        journey->updatedAt = now();
        return selectedData(OrderedJSON::Object{{"updateJourney", journeyNode(call, *journey)}},
                            call.document);
    }
    if (operation == "DeleteJourney") {
        // A missing or unknown id erases nothing and is answered with false rather than an error.
        // Only the journey goes; its photos and videos stay in the library.
        const auto id = integerVariable(variables, "id");
        const auto before = store.journeys.size();
        std::erase_if(store.journeys, [&](const StoredJourney& journey) { return id && journey.id == *id; });
        return selectedData(OrderedJSON::Object{{"deleteJourney", store.journeys.size() != before}},
                            call.document);
    }
    if (operation == "AddImagesToJourneyMutation") {
        StoredJourney* journey = findJourney(store, integerVariable(variables, "journeyId"));
        if (auto refused = missing(journey)) {
            return *refused;
        }
        // A photo the account does not hold is refused; one already in the journey stays once.
        OrderedJSON::Array failed;
        for (std::int64_t id : integerList(variables ? variables->member("imageIds") : nullptr)) {
            if (!findPhoto(store, id)) {
                failed.push_back(id);
                continue;
            }
            if (std::find(journey->imageIds.begin(), journey->imageIds.end(), id) ==
                journey->imageIds.end()) {
                journey->imageIds.push_back(id);
            }
        }
        // Set for every call that finds its journey, even if no photo was added, where
        // `videoChange` sets it only for a real change.
        journey->updatedAt = now();
        return selectedData(OrderedJSON::Object{{"addImagesToJourney",
                                                 OrderedJSON::Object{{"__typename", "JourneyImagesPayload"},
                                                                     {"journey", journeyNode(call, *journey)},
                                                                     {"failedImageIds", std::move(failed)}}}},
                            call.document);
    }
    if (operation == "AddVideosToJourney") {
        return videoChange(call, "addVideosToJourney", true);
    }
    if (operation == "RemoveVideosFromJourney") {
        return videoChange(call, "removeVideosFromJourney", false);
    }
    return std::nullopt;
}

// Worked out from the journey's id alone, so the node that offers the picture and the update that
// chooses it agree without anything being stored. Journey 12 gives 900012.
std::int64_t generatedPictureId(std::int64_t journeyId) {
    return 900000 + journeyId;
}

// Serves the file behind the URL of `generatedPictureNode`. A path of another shape gives none, so
// that it can be tried elsewhere; a path of this shape is answered here, with 404 when there is no
// such journey or it lists no photos. The picture is drawn anew for each request and nothing is
// stored.
std::optional<ScriptedResponse> journeyPictureFile(std::mutex& mutex, const MediaStore& store,
                                                   const std::vector<std::string>& segments) {
    // media journeys <id> generated-cover
    if (segments.size() != 4 || segments[1] != "journeys" || segments[3] != "generated-cover") {
        return std::nullopt;
    }
    // These checks keep `std::stoll` from throwing: it gets at least one character, digits only,
    // and 15 of them at most, well inside the 19 a 64-bit number can have.
    if (segments[2].empty() || segments[2].size() > 15 ||
        segments[2].find_first_not_of("0123456789") != std::string::npos) {
        return ScriptedResponse::text(404, "No such journey\n");
    }
    const std::int64_t id = std::stoll(segments[2]);
    {
        // The lock covers the lookup alone. Drawing and encoding need only `id`, so other requests
        // do not wait for them, and `found` must not be used past this block.
        std::lock_guard lock(mutex);
        const auto found = std::find_if(store.journeys.begin(), store.journeys.end(),
                                        [&](const StoredJourney& journey) { return journey.id == id; });
        if (found == store.journeys.end() || found->imageIds.empty()) {
            return ScriptedResponse::text(404, "No such journey\n");
        }
    }
    // A dusk gradient of the journey's own hue, so that each journey's picture differs.
    Bitmap bitmap{.width = 480, .height = 320, .layout = Bitmap::Layout::rgb, .pixels = {}};
    bitmap.pixels.resize(static_cast<std::size_t>(bitmap.width * bitmap.height * 3));
    // Journeys 1, 2 and 3 get 47, 94 and 21 (141 less 120). As 47 and 120 share no factor, the hue
    // repeats only after 120 ids.
    const int hue = static_cast<int>((id * 47) % 120);
    for (int y = 0; y < bitmap.height; ++y) {
        for (int x = 0; x < bitmap.width; ++x) {
            // Rows follow one another without padding, three bytes to a pixel, which is also how
            // the buffer was sized above.
            auto* pixel = &bitmap.pixels[static_cast<std::size_t>((y * bitmap.width + x) * 3)];
            // Red and blue can leave the range of a byte and would wrap round without the limits:
            // at hue 119 in the last row red comes to 345 and is held at 255, blue to -78 and is
            // held at 0. Green reaches 218 at most.
            pixel[0] = static_cast<std::uint8_t>(std::min(255, 120 + hue + y / 3));
            pixel[1] = static_cast<std::uint8_t>(std::min(255, 60 + x / 6 + y / 4));
            pixel[2] = static_cast<std::uint8_t>(std::max(0, 200 - hue - y / 2));
        }
    }
    auto bytes = ImageFile::jpegData(bitmap);
    if (!bytes) {
        return ScriptedResponse::text(500, "The picture could not be made\n");
    }
    ScriptedResponse answer;
    answer.body = std::move(*bytes);
    answer.headers = {{"Content-Type", "image/jpeg"}};
    return answer;
}

} // namespace korvane::testing::localservice
