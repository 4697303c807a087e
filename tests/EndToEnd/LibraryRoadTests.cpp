#include "EndToEndTesting.h"
#include "Imaging/ImageFile.h"
#include "KorvaneApp/Journeys/JourneyClient.h"
#include "KorvaneApp/Journeys/JourneyDraft.h"
#include "KorvaneApp/Library/JourneyPickerModel.h"
#include "KorvaneApp/Library/LibraryActions.h"
#include "KorvaneApp/Library/LibraryModel.h"
#include "KorvaneApp/Library/VideosModel.h"
#include "KorvaneApp/VideosScreen/VideoInspectorView.h"
#include "KorvaneClients/service/NetworkService.h"
#include "KorvaneCore/format/DisplayFormat.h"
#include "Networking/HTTPClient.h"
#include "Text/Locale.h"
#include "Text/TimeZone.h"

using namespace korvane;
using namespace korvane::endtoend;

namespace {

// The library and journey screens' models against the local service, on the real network stack,
// after the upload road has filled the library.
struct LibraryRoadTest : RunFixture {
    std::shared_ptr<NetworkService> network() { return runtime->network(); }

    // The GraphQL requests of an operation the service answered, in order.
    std::vector<LocalServiceEntry> sent(const std::string& operation) const {
        std::vector<LocalServiceEntry> out;
        for (const LocalServiceEntry& entry : service->entries(Kind::request)) {
            if (entry.operation == operation) {
                out.push_back(entry);
            }
        }
        return out;
    }

    std::vector<std::int64_t> idsOf(const std::vector<PhotoSummary>& photos) const {
        std::vector<std::int64_t> out;
        for (const PhotoSummary& photo : photos) {
            out.push_back(photo.id);
        }
        return out;
    }

    std::shared_ptr<LibraryModel> loadedLibrary() {
        auto library = LibraryModel::make(network(), nullptr);
        loop.run(library->query()->refetch(), 20s);
        return library;
    }

    std::string get(const std::string& url) {
        HTTPRequest request;
        request.url = url;
        const HTTPData answer = loop.run(HTTPClient::shared().data(std::move(request)), 20s);
        EXPECT_EQ(answer.head.status, 200) << url;
        return answer.body;
    }
};

TEST_F(LibraryRoadTest, UploadedPhotosAreListedArchivedPutBackAddedToAJourneyAndDownloaded) {
    std::vector<std::string> photos;
    for (int i = 0; i < 3; ++i) {
        photos.push_back(makeNoiseJPEG(media() + "/Trip", "IMG_00" + std::to_string(10 + i) + ".jpg", 48,
                                       "2024:05:01 10:1" + std::to_string(i) + ":00"));
    }
    start();
    signIn();
    addAndStart({media()}, photos.size());
    waitUntilSettled();
    ASSERT_TRUE(
        service->waitFor([&](const auto&) { return service->landedIdentical(photos, Kind::photo); }, 10s));

    // What was uploaded is the library, newest capture first.
    auto library = loadedLibrary();
    const std::vector<PhotoSummary> listed = library->photos();
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].filename, "IMG_0012.jpg");
    EXPECT_EQ(listed[2].filename, "IMG_0010.jpg");
    EXPECT_EQ(listed[0].width, 48);
    EXPECT_EQ(library->totalCount(), 3);
    const std::vector<std::int64_t> ids = idsOf(listed);

    // Archived, the photo leaves the library and shows under the archive filter; put back, it
    // returns. The service heard exactly the ids the model sent.
    loop.run(library->archiveImages({ids[1]}), 20s);
    loop.run(library->refreshAfterArchiveChange({ids[1]}), 20s);
    EXPECT_EQ(idsOf(library->photos()), (std::vector<std::int64_t>{ids[0], ids[2]}));
    LibraryFilter archived;
    archived.archived = true;
    library->applyFilter(archived);
    loop.run(library->query()->refetch(), 20s);
    EXPECT_EQ(idsOf(library->photos()), (std::vector<std::int64_t>{ids[1]}));
    loop.run(library->unarchiveImages({ids[1]}), 20s);
    library->applyFilter(LibraryFilter());
    loop.run(library->refreshAfterArchiveChange({ids[1]}), 20s);
    EXPECT_EQ(idsOf(library->photos()), ids);
    const auto archive = sent("MacArchiveImages");
    ASSERT_EQ(archive.size(), 1u);
    EXPECT_EQ(archive[0].variables, "{\"ids\":[" + std::to_string(ids[1]) + "]}");
    const auto unarchive = sent("UnarchiveImage");
    ASSERT_EQ(unarchive.size(), 1u);
    EXPECT_EQ(unarchive[0].variables, "{\"id\":" + std::to_string(ids[1]) + "}");
    const auto pages = sent("MacLibrary");
    ASSERT_FALSE(pages.empty());
    EXPECT_EQ(pages[0].variables, "{\"pagination\":{\"page\":1,\"pageSize\":24}}")
        << "no filter is sent unset";

    // Added to a new journey through the picker, and the journey holds them.
    NetworkJourneyClient journeys(network());
    const std::int64_t journeyId = loop.run(
        journeys.createJourney({.name = std::string("Trip"), .tagIds = std::vector<std::int32_t>{}}), 20s);
    auto picker = JourneyPickerModel::make(network());
    const auto added =
        loop.run(picker->add({ids[0], ids[2]}, JourneyChoice{.id = journeyId, .name = "Trip"}), 20s);
    ASSERT_TRUE(added) << picker->addError().value_or("");
    EXPECT_EQ(*added, (JourneyAddResult{"Trip", 2, 0}));
    const auto detail = loop.run(journeys.detail(journeyId, 1, 24), 20s);
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->imageCount, 2);
    ASSERT_EQ(detail->media.size(), 2u);
    // By the time taken: the earlier of the two first, as the library lists the newest first.
    EXPECT_EQ(detail->media[0].photoId(), ids[2]);
    EXPECT_EQ(detail->media[1].photoId(), ids[0]);

    // Downloaded into a real folder, byte for byte what was uploaded.
    const std::string target = folder.path() + "/Downloads";
    fs::create_directories(target);
    std::vector<DownloadItem> items;
    for (const PhotoSummary& photo : library->photos()) {
        items.push_back({photo.details.originalFilename.value_or(photo.filename), photo.url.value_or("")});
    }
    const DownloadOutcome outcome = loop.run(downloadOriginals(items, target), 60s);
    EXPECT_TRUE(outcome.failed.empty());
    ASSERT_EQ(outcome.saved.size(), 3u);
    for (const std::string& photo : photos) {
        const std::string saved = target + "/" + fs::path(photo).filename().string();
        ASSERT_TRUE(fs::exists(saved)) << saved;
        EXPECT_EQ(korvane::testing::readText(saved), korvane::testing::readText(photo)) << saved;
    }
    expectNothingUnexpected();
}

struct SeededLibraryTest : LibraryRoadTest {
    void SetUp() override {
        RunFixture::SetUp();
        if (IsSkipped()) {
            return;
        }
        serve({.seeded = true});
        start();
        signIn();
    }
};

TEST_F(SeededLibraryTest, PagesFiltersAndTheFactsOfTheSeededPhotos) {
    NetworkJourneyClient journeys(network());
    // Pages of two over three photos, newest capture first.
    const auto first = loop.run(journeys.libraryPhotos(1, 2), 20s);
    const auto second = loop.run(journeys.libraryPhotos(2, 2), 20s);
    const auto beyond = loop.run(journeys.libraryPhotos(3, 2), 20s);
    ASSERT_EQ(first.items.size(), 2u);
    EXPECT_TRUE(first.hasNextPage);
    EXPECT_EQ(first.totalCount, 3);
    EXPECT_EQ(first.totalPages, 2);
    ASSERT_EQ(second.items.size(), 1u);
    EXPECT_FALSE(second.hasNextPage);
    EXPECT_TRUE(beyond.items.empty());
    EXPECT_FALSE(beyond.hasNextPage);

    auto library = loadedLibrary();
    ASSERT_EQ(library->photos().size(), 3u);
    EXPECT_EQ(library->photos()[0].filename, "DSCF0413.JPG");
    EXPECT_EQ(library->photos()[0].cameraModel, "X-T5");

    // The filter menus are the equipment and places the photos name.
    loop.run(library->options()->refetch(), 20s);
    const auto options = library->options()->data();
    ASSERT_TRUE(options);
    std::set<std::string> cameras;
    std::vector<std::string> places;
    for (const auto& option : options->cameras) {
        cameras.insert(option.value);
    }
    for (const auto& option : options->places) {
        places.push_back(option.value);
    }
    EXPECT_EQ(cameras, (std::set<std::string>{"EOS R6", "X-T5"}));
    EXPECT_EQ(places.size(), 2u);

    // The camera and place filters narrow on the service; the archive is its own list.
    LibraryFilter lisbon;
    lisbon.places = {"Lisbon"};
    library->applyFilter(lisbon);
    loop.run(library->query()->refetch(), 20s);
    EXPECT_EQ(library->photos().size(), 2u);
    LibraryFilter canon;
    canon.cameras = {"EOS R6"};
    library->applyFilter(canon);
    loop.run(library->query()->refetch(), 20s);
    ASSERT_EQ(library->photos().size(), 1u);
    EXPECT_EQ(library->photos()[0].filename, "IMG_2201.JPG");
    LibraryFilter archived;
    archived.archived = true;
    library->applyFilter(archived);
    loop.run(library->query()->refetch(), 20s);
    EXPECT_TRUE(library->photos().empty());

    // The detail carries the lens and place facts; its thumbnail is made from the photo's bytes.
    const std::int64_t id = first.items[0].id;
    loop.run(*library->details()->load(id), 20s);
    const auto detail = library->details()->detail(id);
    ASSERT_TRUE(detail) << library->details()->failure(id).value_or("");
    EXPECT_EQ(detail->photo.details.lensModel, "XF56mmF1.2 R WR");
    EXPECT_EQ(detail->photo.details.city, "Lisbon");
    ASSERT_TRUE(detail->coordinate);
    const std::string thumbnail = folder.path() + "/thumbnail.jpg";
    korvane::testing::writeText(thumbnail, get(*detail->photo.thumbnailUrl));
    const auto picture = ImageFile::orientedThumbnailOfFile(thumbnail, 4096);
    ASSERT_TRUE(picture) << "the thumbnail is a picture";
    EXPECT_EQ(picture->width, 96);
    EXPECT_EQ(picture->height, 64);
    expectNothingUnexpected();
}

// A received photo carries what its EXIF names: camera, lens, exposure and its position, south
// and west counted negative; one without EXIF facts carries none, and the lens menu lists only
// the lens named.
TEST_F(LibraryRoadTest, AReceivedPhotosCameraLensExposureAndPositionComeFromItsEXIF) {
    const std::string named = makeNoiseJPEG(media() + "/Facts", "IMG_0020.jpg", 48, "2024:05:01 10:00:00");
    korvane::testing::setExifTags(named, {{"Exif.Image.Make", "Ascii", "Canon"},
                                          {"Exif.Image.Model", "Ascii", "Canon EOS R5"},
                                          {"Exif.Photo.LensModel", "Ascii", "RF50mm F1.8 STM"},
                                          {"Exif.Photo.FNumber", "Rational", "18/10"},
                                          {"Exif.Photo.FocalLength", "Rational", "50/1"},
                                          {"Exif.Photo.ISOSpeedRatings", "Short", "400"},
                                          {"Exif.Photo.ExposureTime", "Rational", "1/250"},
                                          {"Exif.GPSInfo.GPSLatitudeRef", "Ascii", "S"},
                                          {"Exif.GPSInfo.GPSLatitude", "Rational", "33/1 51/1 3600/100"},
                                          {"Exif.GPSInfo.GPSLongitudeRef", "Ascii", "W"},
                                          {"Exif.GPSInfo.GPSLongitude", "Rational", "70/1 39/1 0/1"}});
    const std::string plain = makeNoiseJPEG(media() + "/Facts", "IMG_0021.jpg", 48, "2024:05:01 11:00:00");
    start();
    signIn();
    addAndStart({media()}, 2);
    waitUntilSettled();
    ASSERT_TRUE(service->waitFor(
        [&](const auto&) {
            return service->landedIdentical({named, plain}, Kind::photo);
        },
        10s));

    auto library = loadedLibrary();
    const std::vector<PhotoSummary> listed = library->photos();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].filename, "IMG_0021.jpg");
    EXPECT_FALSE(listed[0].cameraModel);
    EXPECT_FALSE(listed[0].details.lensModel);
    EXPECT_EQ(listed[1].cameraMake, "Canon");
    EXPECT_EQ(listed[1].cameraModel, "Canon EOS R5");
    EXPECT_EQ(listed[1].details.lensModel, "RF50mm F1.8 STM");
    EXPECT_EQ(listed[1].details.aperture, 1.8);
    EXPECT_EQ(listed[1].details.focalLength, 50);
    EXPECT_EQ(listed[1].details.iso, 400);
    EXPECT_EQ(listed[1].details.exposureTime, "1/250");

    const std::int64_t id = listed[1].id;
    loop.run(*library->details()->load(id), 20s);
    const auto detail = library->details()->detail(id);
    ASSERT_TRUE(detail) << library->details()->failure(id).value_or("");
    ASSERT_TRUE(detail->coordinate);
    EXPECT_NEAR(detail->coordinate->latitude, -(33 + 51 / 60.0 + 36 / 3600.0), 1e-6);
    EXPECT_NEAR(detail->coordinate->longitude, -(70 + 39 / 60.0), 1e-6);
    loop.run(*library->details()->load(listed[0].id), 20s);
    ASSERT_TRUE(library->details()->detail(listed[0].id));
    EXPECT_FALSE(library->details()->detail(listed[0].id)->coordinate);

    loop.run(library->options()->refetch(), 20s);
    const auto options = library->options()->data();
    ASSERT_TRUE(options);
    ASSERT_EQ(options->lenses.size(), 1u);
    EXPECT_EQ(options->lenses[0].value, "RF50mm F1.8 STM");
    EXPECT_EQ(options->lenses[0].count, 1);
    expectNothingUnexpected();
}

// A clip sent on the upload road is inspected with what its file holds: the service reads the
// length, picture size, frame rate and codecs from the bytes it received, and the inspector's facts
// card and Format row show them where they would otherwise read "—".
TEST_F(LibraryRoadTest, AVideoSentOnTheRoadIsInspectedWithTheFactsOfItsFile) {
    fs::create_directories(media() + "/Coast");
    const std::string clip = korvane::testing::makeClip(
        media() + "/Coast", "Dunes.mp4", {.seconds = 2, .width = 320, .height = 240, .framesPerSecond = 25});
    start();
    signIn();
    addAndStart({media()}, 1);
    waitUntilSettled();
    ASSERT_TRUE(
        service->waitFor([&](const auto&) { return service->landingsOf(clip, Kind::video) == 1; }, 10s));

    auto videos = VideosModel::make(network(), nullptr);
    loop.run(videos->query()->refetch(), 20s);
    ASSERT_EQ(videos->videos().size(), 1u);
    const VideoSummary listed = videos->videos()[0];
    const std::int64_t id = listed.id;
    loop.run(*videos->details()->load(id), 20s);
    const auto detail = videos->details()->detail(id);
    ASSERT_TRUE(detail) << videos->details()->failure(id).value_or("");

    // The poster is not what is looked at here.
    VideoSummary shown = detail->video;
    shown.thumbnailUrl.reset();
    VideoInspectorView inspector(VideoInspectorMode::browser);
    inspector.resize(320, 900);
    inspector.QWidget::show();
    inspector.show(VideoInspectorContent{shown, *detail, false, std::nullopt});
    QWidget* card = inspector.block(VideoInspectorBlock::facts);
    ASSERT_NE(card, nullptr);
    std::vector<std::string> facts;
    for (const QWidget* tile : card->findChildren<QWidget*>()) {
        if (!tile->accessibleName().isEmpty()) {
            facts.push_back(tile->accessibleName().toStdString());
        }
    }
    const std::string size =
        "Size: " +
        DisplayFormat::formatByteCount(static_cast<double>(fs::file_size(clip)), Text::Locale::current());
    EXPECT_EQ(facts, (std::vector<std::string>{"Length: 0:02", size, "Resolution: 320\u00D7240",
                                               "Frame rate: 25 fps"}));
    // The list's card knew the length and size before the detail came.
    EXPECT_TRUE(listed.durationSeconds);
    EXPECT_EQ(listed.width, 320);
    EXPECT_EQ(listed.height, 240);
    const auto rows =
        videoInspectorRows(VideoInspectorContent{shown, *detail, false, std::nullopt},
                           VideoInspectorMode::browser, Text::TimeZone::current(), Text::Locale::current());
    const auto format =
        std::find_if(rows.begin(), rows.end(), [](const auto& row) { return row.name == "Format"; });
    ASSERT_NE(format, rows.end());
    // The tags the upload sent ("avc1", "mp4a"), named as people know the codecs.
    EXPECT_EQ(format->value, "MP4 \u00B7 H.264 \u00B7 AAC");
    expectNothingUnexpected();
}

// The days and zone of a journey made and edited through the form's inputs come back in the
// journey queries as the instants that begin those days in the journey's zone, so the form reads
// back the days it sent. Auckland is far enough from UTC that a day counted in another zone
// would show as the one before.
TEST_F(SeededLibraryTest, JourneyDaysAndZoneAreKeptAsSent) {
    NetworkJourneyClient journeys(network());
    const auto auckland = Text::TimeZone::named("Pacific/Auckland");
    ASSERT_TRUE(auckland);
    JourneyDraft draft = JourneyDraft::blank();
    draft.name = "Wellington";
    draft.timeZone = auckland->identifier();
    draft.dateFrom = auckland->startOfDay(2024, 3, 9);
    draft.dateTo = auckland->startOfDay(2024, 3, 12);
    const std::int64_t trip = loop.run(journeys.createJourney(draft.createInput()), 20s);
    const auto created = sent("CreateJourney");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].variables,
              "{\"input\":{\"dateFrom\":\"2024-03-09\",\"dateTo\":\"2024-03-12\",\"isSecret\":false,"
              "\"name\":\"Wellington\",\"permission\":\"private\",\"tagIds\":[],"
              "\"timezone\":\"Pacific/Auckland\"}}");

    const auto hero = loop.run(journeys.hero(trip), 20s);
    ASSERT_TRUE(hero);
    EXPECT_EQ(hero->timeZone, "Pacific/Auckland");
    EXPECT_EQ(hero->dateFrom, auckland->startOfDay(2024, 3, 9));
    EXPECT_EQ(hero->dateTo, auckland->startOfDay(2024, 3, 12));
    const auto listed = loop.run(journeys.journeys(1, 20, std::nullopt), 20s);
    ASSERT_EQ(listed.items.size(), 1u);
    EXPECT_EQ(listed.items[0].dateFrom, hero->dateFrom);
    EXPECT_EQ(listed.items[0].dateTo, hero->dateTo);
    EXPECT_EQ(listed.items[0].timeZone, hero->timeZone);

    // Edited: the first day removed, the last one moved; the zone stays the journey's.
    const JourneyDraft original = JourneyDraft::fromSummary(*hero);
    EXPECT_EQ(original.dayString(original.dateFrom), "2024-03-09");
    EXPECT_EQ(original.dayString(original.dateTo), "2024-03-12");
    JourneyDraft edited = original;
    edited.dateFrom.reset();
    edited.dateTo = auckland->startOfDay(2024, 3, 15);
    loop.run(journeys.updateJourney(edited.updateInput(trip, original, true)), 20s);
    const auto changed = loop.run(journeys.hero(trip), 20s);
    ASSERT_TRUE(changed);
    EXPECT_FALSE(changed->dateFrom);
    EXPECT_EQ(changed->dateTo, auckland->startOfDay(2024, 3, 15));
    EXPECT_EQ(changed->timeZone, "Pacific/Auckland");

    // A day the service cannot read is refused and the journey keeps its own.
    EXPECT_ANY_THROW(loop.run(
        journeys.updateJourney({.id = static_cast<std::int32_t>(trip), .dateTo = std::string("15 March")}),
        20s));
    EXPECT_EQ(loop.run(journeys.hero(trip), 20s)->dateTo, changed->dateTo);
    expectNothingUnexpected();
}

TEST_F(SeededLibraryTest, JourneyMembershipAndTheVariablesAsSent) {
    NetworkJourneyClient journeys(network());
    const auto photos = loop.run(journeys.libraryPhotos(1, 24), 20s);
    const auto videos = loop.run(journeys.libraryVideos(1, 24), 20s);
    ASSERT_EQ(photos.items.size(), 3u);
    ASSERT_EQ(videos.items.size(), 1u);
    const std::int64_t video = videos.items[0].id;
    const std::int64_t trip = loop.run(
        journeys.createJourney({.name = std::string("Lisbon trip"), .tagIds = std::vector<std::int32_t>{}}),
        20s);
    const std::int64_t other = loop.run(
        journeys.createJourney({.name = std::string("Bergen"), .tagIds = std::vector<std::int32_t>{}}), 20s);

    // A photo the account does not hold is refused; one added twice is there once.
    const std::int64_t unknown = 999999;
    auto answer = loop.run(journeys.addPhotos(trip, {photos.items[0].id, unknown, photos.items[0].id}), 20s);
    EXPECT_EQ(answer.failedIds, (std::vector<std::int64_t>{unknown}));
    EXPECT_EQ(answer.count, 1);
    answer = loop.run(journeys.addVideos(trip, {video, unknown}), 20s);
    EXPECT_EQ(answer.changedCount, 1);
    EXPECT_EQ(answer.failedIds, (std::vector<std::int64_t>{unknown}));
    answer = loop.run(journeys.removeVideos(other, {video}), 20s);
    EXPECT_EQ(answer.changedCount, 0);
    EXPECT_EQ(answer.failedIds, (std::vector<std::int64_t>{video})) << "not in that journey";

    // The mixed list: photos, then videos; the other journey holds nothing.
    const auto media = loop.run(journeys.media(trip, 1, 24), 20s);
    ASSERT_TRUE(media);
    ASSERT_EQ(media->items.size(), 2u);
    EXPECT_EQ(media->items[0].photoId(), photos.items[0].id);
    EXPECT_EQ(media->items[1].videoId(), video);
    const auto hero = loop.run(journeys.hero(trip), 20s);
    ASSERT_TRUE(hero);
    EXPECT_EQ(hero->name, "Lisbon trip");
    ASSERT_EQ(hero->places.size(), 1u);
    EXPECT_EQ(hero->places[0].city, "Lisbon");

    // A cover must be one of the account's photos; the hero then shows it.
    EXPECT_ANY_THROW(loop.run(journeys.updateJourney({.id = static_cast<std::int32_t>(trip),
                                                      .coverImageId = static_cast<std::int32_t>(unknown)}),
                              20s));
    loop.run(journeys.updateJourney({.id = static_cast<std::int32_t>(trip),
                                     .coverImageId = static_cast<std::int32_t>(photos.items[2].id)}),
             20s);
    const auto covered = loop.run(journeys.hero(trip), 20s);
    ASSERT_TRUE(covered && covered->cover);
    EXPECT_NE(covered->cover->url.find("/media/photos/" + std::to_string(photos.items[2].id) + "/"),
              std::string::npos);
    // A journey with photos offers one generated picture, served as a JPEG; chosen as the cover,
    // it stands before the photo in the hero. Another picture is refused.
    const JourneyCreations creations = loop.run(journeys.creations(trip), 20s);
    ASSERT_EQ(creations.pictures.size(), 1u);
    EXPECT_TRUE(creations.videos.empty());
    EXPECT_FALSE(creations.coverPictureId);
    EXPECT_EQ(creations.includedVideoIds, (std::set<std::int64_t>{video}));
    const std::string picture = get(creations.pictures[0].url);
    EXPECT_TRUE(picture.starts_with("\xFF\xD8\xFF")) << "a JPEG";
    EXPECT_ANY_THROW(loop.run(journeys.useCreationAsCover(trip, creations.pictures[0].id + 1), 20s));
    loop.run(journeys.useCreationAsCover(trip, creations.pictures[0].id), 20s);
    const JourneyCreations chosen = loop.run(journeys.creations(trip), 20s);
    EXPECT_EQ(chosen.coverPictureId, creations.pictures[0].id);
    const auto generatedCover = loop.run(journeys.hero(trip), 20s);
    ASSERT_TRUE(generatedCover && generatedCover->cover);
    EXPECT_EQ(generatedCover->cover->url, creations.pictures[0].url);
    const auto empty = loop.run(journeys.media(other, 1, 24), 20s);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->items.empty());

    // A search names the journeys it matches; the list without one sends no keyword at all.
    const auto all = loop.run(journeys.journeys(1, 20, std::nullopt), 20s);
    EXPECT_EQ(all.totalCount, 2);
    const auto found = loop.run(journeys.journeys(1, 20, std::string("lisbon")), 20s);
    ASSERT_EQ(found.items.size(), 1u);
    EXPECT_EQ(found.items[0].id, trip);
    // The picker's list: an empty search is sent as null and lists every journey.
    auto picker = JourneyPickerModel::make(network());
    loop.run(picker->query()->refetch(), 20s);
    ASSERT_TRUE(picker->query()->data());
    EXPECT_EQ(picker->query()->data()->size(), 2u);
    ASSERT_FALSE(sent("JourneysQuery").empty());
    EXPECT_EQ(sent("JourneysQuery").back().variables,
              "{\"keyword\":null,\"pagination\":{\"page\":1,\"pageSize\":100}}");
    const auto listed = sent("DesktopJourneys");
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].variables, "{\"pagination\":{\"page\":1,\"pageSize\":20}}");
    EXPECT_EQ(listed[1].variables, "{\"keyword\":\"lisbon\",\"pagination\":{\"page\":1,\"pageSize\":20}}");

    // A deleted video leaves the journey; a deleted journey's detail is none.
    const std::string journal = korvane::testing::readText(service->journalPath());
    EXPECT_NE(journal.find("\"variables\":{\"journeyId\":" + std::to_string(trip)), std::string::npos)
        << "the journal file keeps the variables too";
    // The videos screen reads the video and its journey, and deletes it.
    auto videosModel = VideosModel::make(network(), nullptr);
    loop.run(videosModel->query()->refetch(), 20s);
    ASSERT_EQ(videosModel->videos().size(), 1u);
    EXPECT_EQ(videosModel->videos()[0].filename, "Harbour.mp4");
    loop.run(*videosModel->details()->load(video), 20s);
    const auto videoDetail = videosModel->details()->detail(video);
    ASSERT_TRUE(videoDetail) << videosModel->details()->failure(video).value_or("");
    ASSERT_EQ(videoDetail->journeys.size(), 1u);
    EXPECT_EQ(videoDetail->journeys[0].name, "Lisbon trip");
    loop.run(videosModel->deleteVideo(video), 20s);
    EXPECT_TRUE(videosModel->videos().empty());
    const auto after = loop.run(journeys.media(trip, 1, 24), 20s);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->items.size(), 1u);
    EXPECT_EQ(after->videoCount, 0);
    loop.run(journeys.deleteJourney(trip), 20s);
    EXPECT_FALSE(loop.run(journeys.detail(trip, 1, 24), 20s));
    expectNothingUnexpected();
}

} // namespace
