#include "testing/LocalService/LocalServiceKeeping.h"

#include "testing/FileContents.h"

#include <array>
#include <utility>

namespace korvane::testing::localservice {

std::int64_t keptWhole(const OrderedJSON& from, std::string_view key, std::int64_t otherwise) {
    const OrderedJSON* value = from.member(key);
    const std::optional<double> number = value ? value->numberValue() : std::nullopt;
    return number ? static_cast<std::int64_t>(*number) : otherwise;
}

std::string keptString(const OrderedJSON& from, std::string_view key, std::string otherwise) {
    const OrderedJSON* value = from.member(key);
    const std::string* text = value ? value->stringValue() : nullptr;
    return text ? *text : otherwise;
}

bool keptFlag(const OrderedJSON& from, std::string_view key, bool otherwise) {
    const OrderedJSON* value = from.member(key);
    return value ? value->boolValue().value_or(otherwise) : otherwise;
}

namespace {

std::optional<std::string> keptOptionalString(const OrderedJSON& from, std::string_view key) {
    const OrderedJSON* value = from.member(key);
    const std::string* text = value ? value->stringValue() : nullptr;
    return text ? std::optional(*text) : std::nullopt;
}

std::optional<double> keptOptionalNumber(const OrderedJSON& from, std::string_view key) {
    const OrderedJSON* value = from.member(key);
    return value ? value->numberValue() : std::nullopt;
}

std::optional<std::int64_t> keptOptionalWhole(const OrderedJSON& from, std::string_view key) {
    const auto number = keptOptionalNumber(from, key);
    return number ? std::optional(static_cast<std::int64_t>(*number)) : std::nullopt;
}

template <typename T>
void putOptional(OrderedJSON::Object& into, std::string_view key, const std::optional<T>& value) {
    if (value)
        into.setValue(key, OrderedJSON(*value));
}

OrderedJSON::Array wholeNumbers(const std::vector<std::int64_t>& numbers) {
    OrderedJSON::Array out;
    for (std::int64_t number : numbers)
        out.push_back(number);
    return out;
}

std::vector<std::int64_t> keptWholeNumbers(const OrderedJSON& from, std::string_view key) {
    std::vector<std::int64_t> out;
    const OrderedJSON* list = from.member(key);
    if (list && list->arrayValue())
        for (const OrderedJSON& item : *list->arrayValue())
            if (auto number = item.numberValue())
                out.push_back(static_cast<std::int64_t>(*number));
    return out;
}

const OrderedJSON::Array& keptList(const OrderedJSON& from, std::string_view key) {
    static const OrderedJSON::Array none;
    const OrderedJSON* list = from.member(key);
    return list && list->arrayValue() ? *list->arrayValue() : none;
}

// The photo's optional texts and numbers, by their kept names.
using PhotoText = std::optional<std::string> StoredPhoto::*;
using PhotoNumber = std::optional<double> StoredPhoto::*;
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
constexpr std::array<std::pair<const char*, PhotoNumber>, 6> photoNumbers{{
    {"capturedSeconds", &StoredPhoto::capturedSeconds},
    {"focalLength", &StoredPhoto::focalLength},
    {"aperture", &StoredPhoto::aperture},
    {"latitude", &StoredPhoto::latitude},
    {"longitude", &StoredPhoto::longitude},
    {"rate", &StoredPhoto::rate},
}};

OrderedJSON keptPhoto(const StoredPhoto& photo) {
    OrderedJSON::Object out{{"imageId", photo.imageId},       {"name", photo.name},
                            {"storedPath", photo.storedPath}, {"sizeBytes", photo.sizeBytes},
                            {"createdAt", photo.createdAt},   {"measured", photo.measured},
                            {"width", photo.width},           {"height", photo.height}};
    for (const auto& [key, field] : photoTexts)
        putOptional(out, key, photo.*field);
    for (const auto& [key, field] : photoNumbers)
        putOptional(out, key, photo.*field);
    putOptional(out, "iso", photo.iso);
    return out;
}

StoredPhoto restoredPhoto(const OrderedJSON& kept) {
    StoredPhoto photo;
    photo.imageId = keptWhole(kept, "imageId");
    photo.name = keptString(kept, "name");
    photo.storedPath = keptString(kept, "storedPath");
    photo.sizeBytes = static_cast<std::uint64_t>(keptWhole(kept, "sizeBytes"));
    photo.createdAt = keptWhole(kept, "createdAt");
    photo.measured = keptFlag(kept, "measured");
    photo.width = static_cast<int>(keptWhole(kept, "width"));
    photo.height = static_cast<int>(keptWhole(kept, "height"));
    for (const auto& [key, field] : photoTexts)
        photo.*field = keptOptionalString(kept, key);
    for (const auto& [key, field] : photoNumbers)
        photo.*field = keptOptionalNumber(kept, key);
    photo.iso = keptOptionalWhole(kept, "iso");
    return photo;
}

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

OrderedJSON keptMedia(const MediaStore& store) {
    OrderedJSON::Array photos, videos, journeys, articles;
    for (const StoredPhoto& photo : store.photos)
        photos.push_back(keptPhoto(photo));
    for (const StoredVideo& video : store.videos)
        videos.push_back(OrderedJSON::Object{{"id", video.id},
                                             {"filename", video.filename},
                                             {"sizeBytes", video.sizeBytes},
                                             {"storedPath", video.storedPath},
                                             {"createdAt", video.createdAt}});
    for (const StoredJourney& journey : store.journeys)
        journeys.push_back(keptJourney(journey));
    for (const StoredArticle& article : store.articles) {
        OrderedJSON::Array languages;
        for (const std::string& language : article.availableLanguages)
            languages.push_back(language);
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

MediaStore restoredMedia(const OrderedJSON& kept) {
    MediaStore store;
    for (const OrderedJSON& photo : keptList(kept, "photos"))
        store.photos.push_back(restoredPhoto(photo));
    for (const OrderedJSON& video : keptList(kept, "videos"))
        store.videos.push_back({keptWhole(video, "id"), keptString(video, "filename"),
                                static_cast<std::uint64_t>(keptWhole(video, "sizeBytes")),
                                keptString(video, "storedPath"), keptWhole(video, "createdAt")});
    for (const OrderedJSON& journey : keptList(kept, "journeys"))
        store.journeys.push_back(restoredJourney(journey));
    for (const OrderedJSON& kept : keptList(kept, "articles")) {
        StoredArticle article;
        article.id = keptWhole(kept, "id");
        article.title = keptString(kept, "title");
        article.status = keptString(kept, "status", article.status);
        article.defaultLanguage = keptString(kept, "defaultLanguage", article.defaultLanguage);
        for (const OrderedJSON& language : keptList(kept, "availableLanguages"))
            if (const std::string* text = language.stringValue())
                article.availableLanguages.push_back(*text);
        article.journeyId = keptWhole(kept, "journeyId");
        article.updatedAt = keptWhole(kept, "updatedAt");
        store.articles.push_back(std::move(article));
    }
    return store;
}

OrderedJSON keptProfile(const ProfilePictures& pictures) {
    OrderedJSON::Object files;
    for (const auto& [name, stored] : pictures.files)
        files.setValue(name, stored);
    OrderedJSON::Object out{{"files", std::move(files)}, {"uploads", pictures.uploads}};
    putOptional(out, "avatarUrl", pictures.avatarUrl);
    putOptional(out, "bannerUrl", pictures.bannerUrl);
    return out;
}

ProfilePictures restoredProfile(const OrderedJSON& kept, const std::string& formerBase,
                                const std::string& baseURL) {
    ProfilePictures pictures;
    auto rebased = [&](std::optional<std::string> url) {
        if (url && !formerBase.empty() && url->starts_with(formerBase))
            url = baseURL + url->substr(formerBase.size());
        return url;
    };
    pictures.avatarUrl = rebased(keptOptionalString(kept, "avatarUrl"));
    pictures.bannerUrl = rebased(keptOptionalString(kept, "bannerUrl"));
    if (const OrderedJSON* files = kept.member("files"); files && files->objectValue())
        for (const auto& file : files->objectValue()->entries)
            if (const std::string* stored = file.value.stringValue())
                pictures.files[file.key] = *stored;
    pictures.uploads = static_cast<int>(keptWhole(kept, "uploads"));
    return pictures;
}

OrderedJSON journalLine(const LocalServiceEntry& entry) {
    auto parsed = [](const std::string& text) {
        try {
            return OrderedJSON::parse(std::string_view(text));
        } catch (const OrderedJSON::ParseError&) {
            return OrderedJSON(text);
        }
    };
    using Kind = LocalServiceEntry::Kind;
    OrderedJSON::Object line{{"kind", kindName(entry.kind)}};
    if (!entry.method.empty())
        line.setValue("method", entry.method);
    if (!entry.path.empty())
        line.setValue("path", entry.path);
    if (!entry.operation.empty())
        line.setValue("operation", entry.operation);
    if (entry.variables)
        line.setValue("variables", parsed(*entry.variables));
    // A picture upload's body is bytes, kept in a file of its own (`storedPath`).
    if (entry.body && !isProfileUpload(entry.path))
        line.setValue("body", parsed(*entry.body));
    if (entry.status != 0)
        line.setValue("status", entry.status);
    if (!entry.name.empty())
        line.setValue("name", entry.name);
    if (entry.kind == Kind::photo || entry.kind == Kind::part || entry.kind == Kind::video ||
        entry.kind == Kind::attachment)
        line.setValue("size", static_cast<std::int64_t>(entry.size));
    if (!entry.storedPath.empty())
        line.setValue("storedPath", entry.storedPath);
    if (entry.kind == Kind::photo)
        line.setValue("complete", entry.complete);
    if (entry.videoId != 0)
        line.setValue("videoId", entry.videoId);
    if (entry.partNumber != 0)
        line.setValue("partNumber", entry.partNumber);
    if (!entry.digest.empty())
        line.setValue("digest", entry.digest);
    if (entry.connectionID != 0)
        line.setValue("connection", static_cast<std::int64_t>(entry.connectionID));
    if (entry.kind == Kind::request || entry.kind == Kind::unexpected)
        line.setValue("bearer", entry.bearer);
    return line;
}

std::optional<LocalServiceEntry> journalEntry(const OrderedJSON& line) {
    using Kind = LocalServiceEntry::Kind;
    const std::string kind = keptString(line, "kind");
    LocalServiceEntry entry;
    bool known = false;
    for (Kind candidate : {Kind::request, Kind::unexpected, Kind::photo, Kind::part, Kind::video,
                           Kind::attachment, Kind::disconnect})
        if (kind == kindName(candidate)) {
            entry.kind = candidate;
            known = true;
        }
    if (!known)
        return std::nullopt;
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
    if (const OrderedJSON* variables = line.member("variables"))
        entry.variables = OrderedJSON::text(*variables, 0);
    if (const OrderedJSON* body = line.member("body"))
        entry.body = asText(*body);
    else if (isProfileUpload(entry.path) && !entry.storedPath.empty())
        entry.body = readText(entry.storedPath);
    entry.digest = keptString(line, "digest");
    entry.connectionID = static_cast<std::uint64_t>(keptWhole(line, "connection"));
    entry.bearer = keptFlag(line, "bearer");
    return entry;
}

} // namespace korvane::testing::localservice
