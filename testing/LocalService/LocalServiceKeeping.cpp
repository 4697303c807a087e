/*
 * Turns what the service holds into JSON and back, and decides when it reaches the disk. A journal
 * line is written and flushed as its entry is recorded, while the larger state is written shortly
 * after `persist` asks, by a thread of its own. At a restart `restore` takes in the state,
 * `readJournal` the journal, and `takeInJournalLandings` the photos and videos the journal has
 * beyond the count in the state. `mutex` guards the data, `keeperMutex` the thread's flags and
 * `saving` the writing. Each writer and its reader must use the same member names.
 */
#include "testing/LocalService/LocalServiceKeeping.h"

#include "KorvaneHome/files/AtomicFile.h"
#include "testing/FileContents.h"
#include "testing/LocalService/LocalServiceHTTP.h"
#include "testing/LocalService/LocalServiceState.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <iostream>
#include <utility>

namespace korvane::testing::localservice {

// A missing member and one that is not a number both give `otherwise`. The number passes through a
// double, so whole numbers come back exact up to 2^53, and a fraction is cut off: 3.7 gives 3.
std::int64_t keptWhole(const OrderedJSON& from, std::string_view key, std::int64_t otherwise) {
    const OrderedJSON* value = from.member(key);
    const std::optional<double> number = value ? value->numberValue() : std::nullopt;
    return number ? static_cast<std::int64_t>(*number) : otherwise;
}

// `otherwise` stands in only for a member that is missing or not text; a kept empty string comes
// back empty.
std::string keptString(const OrderedJSON& from, std::string_view key, std::string otherwise) {
    const OrderedJSON* value = from.member(key);
    const std::string* text = value ? value->stringValue() : nullptr;
    return text ? *text : otherwise;
}

// A member that is there but not a boolean counts as missing.
bool keptFlag(const OrderedJSON& from, std::string_view key, bool otherwise) {
    const OrderedJSON* value = from.member(key);
    return value ? value->boolValue().value_or(otherwise) : otherwise;
}

namespace {

// Keeps "not set" apart from empty text, which `keptString` with an empty fallback could not.
std::optional<std::string> keptOptionalString(const OrderedJSON& from, std::string_view key) {
    const OrderedJSON* value = from.member(key);
    const std::string* text = value ? value->stringValue() : nullptr;
    return text ? std::optional(*text) : std::nullopt;
}

std::optional<double> keptOptionalNumber(const OrderedJSON& from, std::string_view key) {
    const OrderedJSON* value = from.member(key);
    return value ? value->numberValue() : std::nullopt;
}

// Goes through a double as `keptWhole` does, with the same limit on exact values.
std::optional<std::int64_t> keptOptionalWhole(const OrderedJSON& from, std::string_view key) {
    const auto number = keptOptionalNumber(from, key);
    return number ? std::optional(static_cast<std::int64_t>(*number)) : std::nullopt;
}

// An empty optional writes no member at all, and the optional readers above turn a missing member
// back into an empty one, so the two states survive the round trip.
template <typename T>
void putOptional(OrderedJSON::Object& into, std::string_view key, const std::optional<T>& value) {
    if (value) {
        into.setValue(key, OrderedJSON(*value));
    }
}

OrderedJSON::Array wholeNumbers(const std::vector<std::int64_t>& numbers) {
    OrderedJSON::Array out;
    for (std::int64_t number : numbers) {
        out.push_back(number);
    }
    return out;
}

// The order is kept, which for a journey is the order its photos and videos were added in. An item
// that is not a number is passed over; a missing list gives an empty one.
std::vector<std::int64_t> keptWholeNumbers(const OrderedJSON& from, std::string_view key) {
    std::vector<std::int64_t> out;
    const OrderedJSON* list = from.member(key);
    if (list && list->arrayValue()) {
        for (const OrderedJSON& item : *list->arrayValue()) {
            if (auto number = item.numberValue()) {
                out.push_back(static_cast<std::int64_t>(*number));
            }
        }
    }
    return out;
}

// Gives a reference, so that loops can run over the list without a copy: into `from`, which has to
// outlive it, or to the shared empty list when the member is missing or no array.
const OrderedJSON::Array& keptList(const OrderedJSON& from, std::string_view key) {
    static const OrderedJSON::Array none;
    const OrderedJSON* list = from.member(key);
    return list && list->arrayValue() ? *list->arrayValue() : none;
}

// The photo's optional texts and numbers, by their kept names.
using PhotoText = std::optional<std::string> StoredPhoto::*;
using PhotoNumber = std::optional<double> StoredPhoto::*;
// Read by both `keptPhoto` and `restoredPhoto`, so a text added here is written and restored
// without a change to either. The name is what stands in the file: with a name changed, state kept
// under the old one is restored as not set. The array's size has to grow with its rows.
constexpr std::array<std::pair<const char*, PhotoText>, 10> photoTexts{{
    {"capturedAt", &StoredPhoto::capturedAt},
    {"archivedAt", &StoredPhoto::archivedAt},
    {"cameraMake", &StoredPhoto::cameraMake},
    {"cameraModel", &StoredPhoto::cameraModel},
    {"lensModel", &StoredPhoto::lensModel},
    {"exposureTime", &StoredPhoto::exposureTime},
    {"city", &StoredPhoto::city},
    {"state", &StoredPhoto::state},
    {"country", &StoredPhoto::country},
    {"countryCode", &StoredPhoto::countryCode},
}};
// The same for the optional numbers, which are all doubles.
constexpr std::array<std::pair<const char*, PhotoNumber>, 6> photoNumbers{{
    {"capturedSeconds", &StoredPhoto::capturedSeconds},
    {"focalLength", &StoredPhoto::focalLength},
    {"aperture", &StoredPhoto::aperture},
    {"latitude", &StoredPhoto::latitude},
    {"longitude", &StoredPhoto::longitude},
    {"rate", &StoredPhoto::rate},
}};

// The plain members are written each time, the optional ones only when set.
OrderedJSON keptPhoto(const StoredPhoto& photo) {
    OrderedJSON::Object out{{"imageId", photo.imageId},       {"name", photo.name},
                            {"storedPath", photo.storedPath}, {"sizeBytes", photo.sizeBytes},
                            {"createdAt", photo.createdAt},   {"measured", photo.measured},
                            {"width", photo.width},           {"height", photo.height}};
    for (const auto& [key, field] : photoTexts) {
        putOptional(out, key, photo.*field);
    }
    for (const auto& [key, field] : photoNumbers) {
        putOptional(out, key, photo.*field);
    }
    // Outside the tables because it is an optional whole number, a type neither of them holds.
    putOptional(out, "iso", photo.iso);
    return out;
}

// The reverse of `keptPhoto`. A member the file lacks leaves an optional empty and gives a plain
// one the fallback of its reader, so state with fewer members can still be read.
StoredPhoto restoredPhoto(const OrderedJSON& kept) {
    StoredPhoto photo;
    photo.imageId = keptWhole(kept, "imageId");
    photo.name = keptString(kept, "name");
    photo.storedPath = keptString(kept, "storedPath");
    // The readers give signed 64-bit numbers, so sizes are cast back to the unsigned type they are
    // held in.
    photo.sizeBytes = static_cast<std::uint64_t>(keptWhole(kept, "sizeBytes"));
    photo.createdAt = keptWhole(kept, "createdAt");
    photo.measured = keptFlag(kept, "measured");
    photo.width = static_cast<int>(keptWhole(kept, "width"));
    photo.height = static_cast<int>(keptWhole(kept, "height"));
    for (const auto& [key, field] : photoTexts) {
        photo.*field = keptOptionalString(kept, key);
    }
    for (const auto& [key, field] : photoNumbers) {
        photo.*field = keptOptionalNumber(kept, key);
    }
    photo.iso = keptOptionalWhole(kept, "iso");
    return photo;
}

// The ids of photos and videos are written as they stand, with no check that the library holds
// them; `photosOf` and `videosOf` pass over those it lacks when a journey is shown.
OrderedJSON keptJourney(const StoredJourney& journey) {
    OrderedJSON::Object out{{"id", journey.id},
                            {"name", journey.name},
                            {"description", journey.description},
                            {"permission", journey.permission},
                            {"isSecret", journey.isSecret},
                            {"imageIds", wholeNumbers(journey.imageIds)},
                            {"videoIds", wholeNumbers(journey.videoIds)},
                            {"createdAt", journey.createdAt},
                            {"updatedAt", journey.updatedAt}};
    putOptional(out, "coverImageId", journey.coverImageId);
    putOptional(out, "aiCoverPictureId", journey.aiCoverPictureId);
    putOptional(out, "dateFrom", journey.dateFrom);
    putOptional(out, "dateTo", journey.dateTo);
    putOptional(out, "timezone", journey.timezone);
    return out;
}

StoredJourney restoredJourney(const OrderedJSON& kept) {
    StoredJourney journey;
    journey.id = keptWhole(kept, "id");
    journey.name = keptString(kept, "name");
    journey.description = keptString(kept, "description");
    // The fallback is the value a new `StoredJourney` starts with, so a journey kept without a
    // permission gets the usual one and not an empty text.
    journey.permission = keptString(kept, "permission", journey.permission);
    journey.isSecret = keptFlag(kept, "isSecret");
    journey.coverImageId = keptOptionalWhole(kept, "coverImageId");
    journey.aiCoverPictureId = keptOptionalWhole(kept, "aiCoverPictureId");
    journey.imageIds = keptWholeNumbers(kept, "imageIds");
    journey.videoIds = keptWholeNumbers(kept, "videoIds");
    journey.dateFrom = keptOptionalString(kept, "dateFrom");
    journey.dateTo = keptOptionalString(kept, "dateTo");
    journey.timezone = keptOptionalString(kept, "timezone");
    journey.createdAt = keptWhole(kept, "createdAt");
    journey.updatedAt = keptWhole(kept, "updatedAt");
    return journey;
}

} // namespace

// Writes the library's four lists in their stored order. Photos and journeys have writers of their
// own; the members of videos and articles are named here and must match those read in
// `restoredMedia`. It takes no lock, so the caller has to keep the store from changing meanwhile.
OrderedJSON keptMedia(const MediaStore& store) {
    OrderedJSON::Array photos, videos, journeys, articles;
    for (const StoredPhoto& photo : store.photos) {
        photos.push_back(keptPhoto(photo));
    }
    for (const StoredVideo& video : store.videos) {
        videos.push_back(OrderedJSON::Object{{"id", video.id},
                                             {"filename", video.filename},
                                             {"sizeBytes", video.sizeBytes},
                                             {"storedPath", video.storedPath},
                                             {"createdAt", video.createdAt}});
    }
    for (const StoredJourney& journey : store.journeys) {
        journeys.push_back(keptJourney(journey));
    }
    for (const StoredArticle& article : store.articles) {
        OrderedJSON::Array languages;
        for (const std::string& language : article.availableLanguages) {
            languages.push_back(language);
        }
        articles.push_back(OrderedJSON::Object{{"id", article.id},
                                               {"title", article.title},
                                               {"status", article.status},
                                               {"defaultLanguage", article.defaultLanguage},
                                               {"availableLanguages", std::move(languages)},
                                               {"journeyId", article.journeyId},
                                               {"updatedAt", article.updatedAt}});
    }
    return OrderedJSON::Object{{"photos", std::move(photos)},
                               {"videos", std::move(videos)},
                               {"journeys", std::move(journeys)},
                               {"articles", std::move(articles)}};
}

// Builds a new store from the four lists. A list that is missing restores as empty, so an object
// without any gives an empty library.
MediaStore restoredMedia(const OrderedJSON& kept) {
    MediaStore store;
    for (const OrderedJSON& photo : keptList(kept, "photos")) {
        store.photos.push_back(restoredPhoto(photo));
    }
    for (const OrderedJSON& video : keptList(kept, "videos")) {
        // The values are given by position, so they follow the order of the members in
        // `StoredVideo`: id, file name, size, path, time. A member added in the middle there has
        // to be added here too.
        store.videos.push_back({keptWhole(video, "id"), keptString(video, "filename"),
                                static_cast<std::uint64_t>(keptWhole(video, "sizeBytes")),
                                keptString(video, "storedPath"), keptWhole(video, "createdAt")});
    }
    for (const OrderedJSON& journey : keptList(kept, "journeys")) {
        store.journeys.push_back(restoredJourney(journey));
    }
    // Inside the loop `kept` is one article and hides the whole library; the list itself is still
    // read from the outer one, since the loop's name is not yet declared there.
    for (const OrderedJSON& kept : keptList(kept, "articles")) {
        StoredArticle article;
        article.id = keptWhole(kept, "id");
        article.title = keptString(kept, "title");
        // The status and the default language fall back to the values a new article starts with.
        article.status = keptString(kept, "status", article.status);
        article.defaultLanguage = keptString(kept, "defaultLanguage", article.defaultLanguage);
        for (const OrderedJSON& language : keptList(kept, "availableLanguages")) {
            if (const std::string* text = language.stringValue()) {
                article.availableLanguages.push_back(*text);
            }
        }
        article.journeyId = keptWhole(kept, "journeyId");
        article.updatedAt = keptWhole(kept, "updatedAt");
        store.articles.push_back(std::move(article));
    }
    return store;
}

// The two URLs are written whole, with the base address the service had at the time, which is why
// `restoredProfile` is told the former base.
OrderedJSON keptProfile(const ProfilePictures& pictures) {
    OrderedJSON::Object files;
    for (const auto& [name, stored] : pictures.files) {
        files.setValue(name, stored);
    }
    OrderedJSON::Object out{{"files", std::move(files)}, {"uploads", pictures.uploads}};
    putOptional(out, "avatarUrl", pictures.avatarUrl);
    putOptional(out, "bannerUrl", pictures.bannerUrl);
    return out;
}

// Restores the pictures and moves their URLs to the address the service has now, as its port can
// differ from one start to the next.
ProfilePictures restoredProfile(const OrderedJSON& kept, const std::string& formerBase,
                                const std::string& baseURL) {
    ProfilePictures pictures;
    auto rebased = [&](std::optional<std::string> url) {
        // Only the leading base is exchanged: with a former base A and a new base B, "A/x.jpg"
        // becomes "B/x.jpg". A URL that starts otherwise is left alone. The test for an empty base
        // is needed because every text starts with an empty one, and the new base would be put in
        // front of any URL.
        if (url && !formerBase.empty() && url->starts_with(formerBase)) {
            url = baseURL + url->substr(formerBase.size());
        }
        return url;
    };
    pictures.avatarUrl = rebased(keptOptionalString(kept, "avatarUrl"));
    pictures.bannerUrl = rebased(keptOptionalString(kept, "bannerUrl"));
    if (const OrderedJSON* files = kept.member("files"); files && files->objectValue()) {
        for (const auto& file : files->objectValue()->entries) {
            if (const std::string* stored = file.value.stringValue()) {
                pictures.files[file.key] = *stored;
            }
        }
    }
    pictures.uploads = static_cast<int>(keptWhole(kept, "uploads"));
    return pictures;
}

// Writes one entry as one object, leaving out most members that are empty or zero to keep the
// lines short. `journalEntry` reads them back by the same names.
OrderedJSON journalLine(const LocalServiceEntry& entry) {
    // Text that is JSON is put in the line as JSON, so the journal can be read and searched
    // without a second layer of quoting. Anything else is kept as a plain string instead of being
    // lost.
    auto parsed = [](const std::string& text) {
        try {
            return OrderedJSON::parse(std::string_view(text));
        } catch (const OrderedJSON::ParseError&) {
            return OrderedJSON(text);
        }
    };
    using Kind = LocalServiceEntry::Kind;
    OrderedJSON::Object line{{"kind", kindName(entry.kind)}};
    if (!entry.method.empty()) {
        line.setValue("method", entry.method);
    }
    if (!entry.path.empty()) {
        line.setValue("path", entry.path);
    }
    if (!entry.operation.empty()) {
        line.setValue("operation", entry.operation);
    }
    if (entry.variables) {
        line.setValue("variables", parsed(*entry.variables));
    }
    // A picture upload's body is bytes, kept in a file of its own (`storedPath`).
    if (entry.body && !isProfileUpload(entry.path)) {
        line.setValue("body", parsed(*entry.body));
    }
    if (entry.status != 0) {
        line.setValue("status", entry.status);
    }
    if (!entry.name.empty()) {
        line.setValue("name", entry.name);
    }
    // For these kinds the size is written even when it is 0, so an empty file shows as one.
    if (entry.kind == Kind::photo || entry.kind == Kind::part || entry.kind == Kind::video ||
        entry.kind == Kind::attachment) {
        line.setValue("size", static_cast<std::int64_t>(entry.size));
    }
    if (!entry.storedPath.empty()) {
        line.setValue("storedPath", entry.storedPath);
    }
    // Written for false as well: `takeInJournalLandings` adds a photo to the library only if its
    // line says it was complete.
    if (entry.kind == Kind::photo) {
        line.setValue("complete", entry.complete);
    }
    if (entry.videoId != 0) {
        line.setValue("videoId", entry.videoId);
    }
    if (entry.partNumber != 0) {
        line.setValue("partNumber", entry.partNumber);
    }
    if (!entry.digest.empty()) {
        line.setValue("digest", entry.digest);
    }
    if (entry.connectionID != 0) {
        line.setValue("connection", static_cast<std::int64_t>(entry.connectionID));
    }
    // Written only for the two kinds that stand for a request, where false tells as much as true.
    if (entry.kind == Kind::request || entry.kind == Kind::unexpected) {
        line.setValue("bearer", entry.bearer);
    }
    return line;
}

// The reverse of `journalLine`; none for a line whose kind is missing or unknown. Variables and a
// body kept as JSON are written out as text again, so their spacing may differ from what was sent.
std::optional<LocalServiceEntry> journalEntry(const OrderedJSON& line) {
    using Kind = LocalServiceEntry::Kind;
    const std::string kind = keptString(line, "kind");
    LocalServiceEntry entry;
    bool known = false;
    // The kind is found by comparing names, so a kind added to the enum has to be added to this
    // list too, or its lines are dropped when the journal is read.
    for (Kind candidate : {Kind::request, Kind::unexpected, Kind::photo, Kind::part, Kind::video,
                           Kind::attachment, Kind::disconnect}) {
        if (kind == kindName(candidate)) {
            entry.kind = candidate;
            known = true;
        }
    }
    if (!known) {
        return std::nullopt;
    }
    // A body kept as a string is given back without quotes around it, the counterpart of the
    // fallback in `journalLine`.
    auto asText = [](const OrderedJSON& value) {
        const std::string* text = value.stringValue();
        return text ? *text : OrderedJSON::text(value, 0);
    };
    entry.method = keptString(line, "method");
    entry.path = keptString(line, "path");
    entry.operation = keptString(line, "operation");
    entry.status = static_cast<int>(keptWhole(line, "status"));
    entry.name = keptString(line, "name");
    entry.size = static_cast<std::uint64_t>(keptWhole(line, "size"));
    entry.storedPath = keptString(line, "storedPath");
    entry.complete = keptFlag(line, "complete");
    entry.videoId = keptWhole(line, "videoId");
    entry.partNumber = static_cast<int>(keptWhole(line, "partNumber"));
    if (const OrderedJSON* variables = line.member("variables")) {
        entry.variables = OrderedJSON::text(*variables, 0);
    }
    if (const OrderedJSON* body = line.member("body")) {
        // The body of a profile upload was left out of the line, so it is read from the file the
        // upload was stored in. Only a body found neither way stays unset.
        entry.body = asText(*body);
    } else if (isProfileUpload(entry.path) && !entry.storedPath.empty()) {
        entry.body = readText(entry.storedPath);
    }
    entry.digest = keptString(line, "digest");
    entry.connectionID = static_cast<std::uint64_t>(keptWhole(line, "connection"));
    entry.bearer = keptFlag(line, "bearer");
    return entry;
}

} // namespace korvane::testing::localservice

namespace korvane::testing {

using namespace localservice;
namespace fs = std::filesystem;

// For callers that do not hold the lock. It is let go before `persist`, which takes the keeper's
// own lock, so the two are not held together here.
void LocalService::State::record(LocalServiceEntry entry) {
    {
        std::lock_guard lock(mutex);
        recordHeld(std::move(entry));
    }
    persist();
}

// The caller holds the lock, so that what a landing changes in the library and its journal
// line are one step for `persist`.
void LocalService::State::recordHeld(LocalServiceEntry entry) {
    // The entry must stay on one line, as `readJournal` splits the file at line ends. The flush
    // hands the line to the system at once, so it outlives the process being killed.
    journalFile << OrderedJSON::text(localservice::journalLine(entry), 0) << '\n';
    journalFile.flush();
    if (entry.kind == LocalServiceEntry::Kind::photo || entry.kind == LocalServiceEntry::Kind::video) {
        // `keptState` writes this count, and `takeInJournalLandings` skips as many landings in the
        // journal. The three places that count must therefore agree on what a landing is: every
        // photo and video entry, an incomplete photo included.
        ++landingsRecorded;
    }
    // Added before the waiters are woken, so that they find the entry when they look.
    journal.push_back(std::move(entry));
    changed.notify_all();
}

// Asks for what the service holds to be written soon, behind the request that changed it:
// made on every request, the whole state (megabytes at the size of a real library) cost each
// request seconds. Changes that come together are written once. A photo or video that landed
// meanwhile is in the journal, which is written at once, so a kill loses none of them.
void LocalService::State::persist() {
    // A service that keeps nothing on disk has no state to write, so there is nothing to ask for.
    if (!keeping) {
        return;
    }
    {
        // The flag is set under the lock the keeper waits with; otherwise it could change between
        // the keeper's look at it and its sleep, and the wake would be lost.
        std::lock_guard lock(keeperMutex);
        keepWanted = true;
    }
    keeperWake.notify_one();
}

// Starts the thread that does the writing asked for by `persist`. It holds `keeperMutex` except
// while it waits or writes, and ends once `keeperStopping` is set.
void LocalService::State::startKeeper() {
    keeper = std::thread([this] {
        std::unique_lock lock(keeperMutex);
        for (;;) {
            // The condition is looked at before sleeping and after each wake, so a request made
            // before the thread got here is seen and a wake without cause is ignored.
            keeperWake.wait(lock, [&] { return keepWanted || keeperStopping; });
            if (keeperStopping) {
                // Leaves even if a write is still wanted; `stopKeeper` does the last write itself
                // after the join.
                return;
            }
            // Waits up to 100 ms for more changes to join this write. Further requests do not cut
            // it short or lengthen it, only stopping ends it early, so steady traffic cannot put
            // the write off for good.
            keeperWake.wait_for(lock, std::chrono::milliseconds(100), [&] { return keeperStopping; });
            // Cleared before the write and not after it: a change that comes while the file is
            // being written sets the flag again and gets a round of its own. Cleared afterwards,
            // that request would be wiped out unwritten.
            keepWanted = false;
            // Released for the write, so that a request calling `persist` does not wait for the
            // disk.
            lock.unlock();
            writeKept();
            lock.lock();
        }
    });
}

// What was asked for written now, and no more writes behind: the service is going.
void LocalService::State::stopKeeper() {
    {
        std::lock_guard lock(keeperMutex);
        keeperStopping = true;
    }
    keeperWake.notify_one();
    // Not joinable when the thread was not started or has been joined before, so a second call
    // goes straight to the write.
    if (keeper.joinable()) {
        keeper.join();
    }
    // Comes after the join, so the thread has ended and this is the last state it or `stopKeeper`
    // writes. If the file already holds it, nothing is written.
    writeKept();
}

// A thread still joinable when its object is destroyed ends the whole program, so it is stopped
// and joined here if `stopKeeper` was not called. Unlike there, no last write follows.
LocalService::State::~State() {
    if (keeper.joinable()) {
        {
            std::lock_guard lock(keeperMutex);
            keeperStopping = true;
        }
        keeperWake.notify_one();
        keeper.join();
    }
}

// Everything the service holds but its journal, as one file replaced whole, so that a kill at
// any moment leaves either the state before a change or the one after it. Written only when
// it changed.
void LocalService::State::writeKept() {
    if (!keeping) {
        return;
    }
    // Held from the snapshot to the end of the write. With two writers at once, an older snapshot
    // could otherwise replace the file after a newer one. `mutex` is taken inside it, so a caller
    // must not hold `mutex` already.
    std::lock_guard keepingOne(saving);
    OrderedJSON kept;
    {
        // The lock is held just long enough to copy the state into `kept`, which from then on
        // belongs to this call alone.
        std::lock_guard lock(mutex);
        kept = keptState();
    }
    // Written out without the lock, which the landings wait for.
    std::string text = OrderedJSON::fileData(kept);
    // The comparison is with the text last written, so a request that changed nothing costs no
    // write.
    if (text == savedText) {
        return;
    }
    try {
        // `savedText` is set only after the file was replaced. When the write throws it keeps the
        // older text, so the next call still sees a difference and writes.
        AtomicFile::replaceContents(text, statePath);
        savedText = std::move(text);
    } catch (const std::exception& error) {
        // The request that made the change is answered all the same; the next change tries again.
        std::cerr << "the local service could not keep its state: " << error.what() << std::endl;
    }
}

// The caller holds the lock.
OrderedJSON LocalService::State::keptState() const {
    // In this function `kept` holds the credentials only; the whole state is the object returned
    // at the end.
    OrderedJSON::Array access, refresh, kept;
    for (const std::string& token : accessTokens) {
        access.push_back(token);
    }
    for (const std::string& token : refreshTokens) {
        refresh.push_back(token);
    }
    for (const Credential& credential : credentials) {
        kept.push_back(OrderedJSON::Object{
            {"id", credential.id}, {"name", credential.name}, {"enabled", credential.enabled}});
    }
    // Uploads are written under their id, and the parts and etags of each under the part's number.
    // JSON names are text, so the numbers are written in decimal and read back by `wholeNumber` in
    // `restore`.
    OrderedJSON::Object uploads;
    for (const auto& [id, video] : videos) {
        OrderedJSON::Object parts, etags;
        for (const auto& [number, stored] : video.parts) {
            parts.setValue(std::to_string(number), stored);
        }
        for (const auto& [number, etag] : video.etags) {
            etags.setValue(std::to_string(number), etag);
        }
        uploads.setValue(std::to_string(id), OrderedJSON::Object{{"filename", video.filename},
                                                                 {"sizeBytes", video.sizeBytes},
                                                                 {"partCount", video.partCount},
                                                                 {"parts", std::move(parts)},
                                                                 {"etags", std::move(etags)},
                                                                 {"completed", video.completed}});
    }
    OrderedJSON::Object signatures;
    for (const auto& [path, signature] : storageTokens) {
        signatures.setValue(path, signature);
    }
    // The SFTP host is asked for its sign-in without a null check, so it has to exist before the
    // first write. The assistant may be missing and is then kept as null. The count of landings is
    // taken under the same lock as the library, so it tells exactly which journal entries this
    // state already includes.
    return OrderedJSON::Object{{"password", password},
                               {"baseURL", baseURL},
                               {"httpPort", advertisedHTTPPort},
                               {"sftpPort", advertisedSFTPPort},
                               {"sftpUser", sftp->username()},
                               {"sftpPassword", sftp->password()},
                               {"issuesHostPassword", issuesHostPassword},
                               {"accessTokens", std::move(access)},
                               {"refreshTokens", std::move(refresh)},
                               {"credentials", std::move(kept)},
                               {"nextID", nextID},
                               {"sequence", sequence.load()},
                               {"storageUsed", storageUsed},
                               {"keptBodies", keptBodies},
                               {"landings", landingsRecorded},
                               {"preferences", preferences},
                               {"media", localservice::keptMedia(media)},
                               {"videoUploads", std::move(uploads)},
                               {"storageSignatures", std::move(signatures)},
                               {"profile", localservice::keptProfile(profile)},
                               {"assistant", assistant ? assistant->kept() : OrderedJSON(nullptr)}};
}

// The journal as the service left it; a last line cut short by a kill is dropped from the
// file, so that the next line starts a line of its own.
void LocalService::State::readJournal() {
    const std::string bytes = readText(journalPath);
    // `whole` is the length up to and with the last line end. For "a\nb\nc", 5 bytes long, it is 4
    // and the "c" is cut off; a file without any line end is cut to nothing, and one that ends in
    // a line end is not touched.
    const std::size_t whole = bytes.rfind('\n') == std::string::npos ? 0 : bytes.rfind('\n') + 1;
    if (whole != bytes.size()) {
        fs::resize_file(journalPath, whole);
    }
    std::size_t start = 0;
    while (start < whole) {
        // A line end is sure to be found, since `start` is below `whole` and the byte before
        // `whole` is one.
        const std::size_t end = bytes.find('\n', start);
        const std::string_view line(bytes.data() + start, end - start);
        start = end + 1;
        try {
            // A line that parses but has an unknown kind gives no entry and is passed over; it
            // stays in the file.
            if (auto entry = localservice::journalEntry(OrderedJSON::parse(line))) {
                // Counted just as `recordHeld` counts, so that landings recorded from now on carry
                // on from the number in the file.
                if (entry->kind == LocalServiceEntry::Kind::photo ||
                    entry->kind == LocalServiceEntry::Kind::video) {
                    ++landingsRecorded;
                }
                journal.push_back(std::move(*entry));
            }
        } catch (const OrderedJSON::ParseError&) {
            // A line no service wrote whole is no entry.
        }
    }
}

// The texts of a list in order; items that are not text are passed over, and a missing list gives
// an empty one.
std::vector<std::string> LocalService::State::keptStrings(const OrderedJSON& from, std::string_view key) {
    std::vector<std::string> out;
    if (const OrderedJSON* list = from.member(key); list && list->arrayValue()) {
        for (const OrderedJSON& item : *list->arrayValue()) {
            if (const std::string* text = item.stringValue()) {
                out.push_back(*text);
            }
        }
    }
    return out;
}

// Everything `keptState` wrote but the ports, the SFTP host's sign-in and the profile's and
// assistant's parts, which are taken as the servers start. Answers how many landings the
// kept state holds.
std::size_t LocalService::State::restore(const OrderedJSON& kept) {
    // A password given in the options wins over the kept one; otherwise the kept one is taken, and
    // with none kept the present one stays.
    if (!options.password) {
        password = localservice::keptString(kept, "password", password);
    }
    for (const std::string& token : keptStrings(kept, "accessTokens")) {
        accessTokens.insert(token);
    }
    for (const std::string& token : keptStrings(kept, "refreshTokens")) {
        refreshTokens.insert(token);
    }
    if (const OrderedJSON* list = kept.member("credentials"); list && list->arrayValue()) {
        for (const OrderedJSON& credential : *list->arrayValue()) {
            // A credential kept without the flag counts as enabled.
            credentials.push_back({localservice::keptWhole(credential, "id"),
                                   localservice::keptString(credential, "name"),
                                   localservice::keptFlag(credential, "enabled", true)});
        }
    }
    issuesHostPassword = localservice::keptFlag(kept, "issuesHostPassword", true);
    // Without a kept value the present counter stays. `takeInJournalLandings` takes new photo ids
    // from it, so it has to be restored before that call.
    nextID = localservice::keptWhole(kept, "nextID", nextID);
    sequence = static_cast<std::uint64_t>(localservice::keptWhole(kept, "sequence"));
    storageUsed = localservice::keptWhole(kept, "storageUsed");
    keptBodies = static_cast<int>(localservice::keptWhole(kept, "keptBodies"));
    if (const OrderedJSON* kept_ = kept.member("preferences"); kept_ && kept_->objectValue()) {
        for (const auto& entry : kept_->objectValue()->entries) {
            // Only preferences the service already has are set. One that is in the file but no
            // longer known is dropped, and one missing from the file keeps its present value.
            if (preferences.value(entry.key)) {
                preferences.setValue(entry.key, entry.value);
            }
        }
    }
    // Replaces the whole library, where the preferences above are merged one by one. State without
    // the member leaves the library as it is.
    if (const OrderedJSON* kept_ = kept.member("media")) {
        media = localservice::restoredMedia(*kept_);
    }
    if (const OrderedJSON* uploads = kept.member("videoUploads"); uploads && uploads->objectValue()) {
        for (const auto& [key, upload] : uploads->objectValue()->entries) {
            Video video;
            video.filename = localservice::keptString(upload, "filename");
            video.sizeBytes = static_cast<std::uint64_t>(localservice::keptWhole(upload, "sizeBytes"));
            video.partCount = localservice::keptWhole(upload, "partCount");
            // Parts and etags have the same shape, numbers to texts, so one loop reads both and
            // picks the map to fill by the member's name.
            for (const char* field : {"parts", "etags"}) {
                if (const OrderedJSON* map = upload.member(field); map && map->objectValue()) {
                    for (const auto& [number, text] : map->objectValue()->entries) {
                        // A name that is not a whole number, or a value that is not text, is
                        // passed over alone; the rest of the upload is still restored.
                        if (const auto n = wholeNumber(number); n && text.stringValue()) {
                            (std::string_view(field) == "parts" ? video.parts : video.etags)[*n] =
                                *text.stringValue();
                        }
                    }
                }
            }
            video.completed = localservice::keptFlag(upload, "completed");
            // An upload whose name is no whole number could not be found by its id again, so it is
            // left out.
            if (const auto id = wholeNumber(key)) {
                videos[*id] = std::move(video);
            }
        }
    }
    if (const OrderedJSON* signatures = kept.member("storageSignatures");
        signatures && signatures->objectValue()) {
        for (const auto& [path, signature] : signatures->objectValue()->entries) {
            if (const std::string* text = signature.stringValue()) {
                storageTokens[path] = *text;
            }
        }
    }
    // The caller passes this number on to `takeInJournalLandings`, which skips that many.
    return static_cast<std::size_t>(localservice::keptWhole(kept, "landings"));
}

// The landings the journal holds beyond the first `kept` ones: a photo or video that landed
// after the state was last kept is in the library as it was before the service stopped.
void LocalService::State::takeInJournalLandings(std::size_t kept) {
    // Needs the state restored and the journal read first. With 3 landings in the state and 5 in
    // the journal, the counter is 0, 1 and 2 for those skipped, and the fourth and fifth are
    // looked at.
    std::size_t landing = 0;
    for (const LocalServiceEntry& entry : journal) {
        if (entry.kind != LocalServiceEntry::Kind::photo && entry.kind != LocalServiceEntry::Kind::video) {
            continue;
        }
        // Counts each landing whether or not it is then added, so the position matches the one the
        // kept count was made with.
        if (landing++ < kept) {
            continue;
        }
        // An incomplete photo was counted as a landing but does not enter the library. The stored
        // path tells whether the photo is there already, as its journal line carries no photo id.
        if (entry.kind == LocalServiceEntry::Kind::photo && entry.complete &&
            std::none_of(photos.begin(), photos.end(),
                         [&](const Photo& photo) { return photo.storedPath == entry.storedPath; })) {
            // The photo gets the next free id, and its capture date is read again from the stored
            // file, since the line holds neither.
            photos.push_back(localservice::receivedPhoto(
                nextID++, entry.name, receivedCaptureDate(entry.storedPath), entry.storedPath, entry.size));
            // Added only together with the photo, because the kept total already includes the
            // landings skipped above.
            storageUsed += static_cast<std::int64_t>(entry.size);
        }
        // A video's line does carry its id, so that is what tells whether the library has it.
        if (entry.kind == LocalServiceEntry::Kind::video &&
            std::none_of(media.videos.begin(), media.videos.end(),
                         [&](const localservice::StoredVideo& video) { return video.id == entry.videoId; })) {
            media.videos.push_back(
                {entry.videoId, entry.name, entry.size, entry.storedPath, localservice::now()});
            // Makes an upload with only this flag set if the kept state had none for the id, so a
            // video that landed counts as completed either way.
            videos[entry.videoId].completed = true;
            storageUsed += static_cast<std::int64_t>(entry.size);
        }
    }
    // A file written just before a kill, whose landing was never journalled, keeps its name.
    for (const char* kind : {"/photos", "/videos"}) {
        // `directory_iterator` throws for a folder that does not exist, so both must have been
        // made before this runs.
        for (const auto& file : fs::directory_iterator(receivedFolder + kind)) {
            // The counter only goes up here: it ends at the highest number among the kept one and
            // those of the files found, so a later file does not take a name already used.
            sequence = std::max(sequence.load(), sequenceOf(file.path().filename().string()));
        }
    }
}

} // namespace korvane::testing
