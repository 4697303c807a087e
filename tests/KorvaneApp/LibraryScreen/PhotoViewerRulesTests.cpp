/*
 * Pins down the decisions behind a photo viewer, from zoom and picture loading to the filmstrip,
 * histogram, inspector column, keys and share links, by calling the rules directly with literal
 * values and comparing exact results. Most checks are independent calls, but the size requests,
 * filmstrip marks and histogram cache remember earlier calls, so the order of the statements on
 * them is part of the test. The inspector and title tests also build up one record step by step,
 * and later expectations rely on the fields set before them. ASSERT checks stand where a following
 * line would dereference or index a missing result.
 */
#include "KorvaneApp/LibraryScreen/InspectorBlocks.h"
#include "KorvaneApp/LibraryScreen/PhotoFilmstripRules.h"
#include "KorvaneApp/LibraryScreen/PhotoHistogramViewRules.h"
#include "KorvaneApp/LibraryScreen/PhotoInspectorRules.h"
#include "KorvaneApp/LibraryScreen/PhotoStageRules.h"
#include "KorvaneApp/LibraryScreen/PhotoViewerWindowRules.h"
#include "KorvaneApp/Widgets/ShareMenu.h"
#include "Text/Locale.h"
#include "Text/TimeZone.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// Sets just the id and filename and leaves the rest at its defaults. Several tests rely on that
// absence, for example no thumbnail URL, no ISO and no pixel size, so filling in more fields here
// would change their results.
PhotoSummary photo(std::int64_t id, std::string filename = "IMG_1.JPG") {
    PhotoSummary p;
    p.id = id;
    p.filename = std::move(filename);
    return p;
}

} // namespace

TEST(StageZoomRules, TheWheelMultipliesWithinOneToSixAndADoubleClickTogglesAtOnePointZeroOne) {
    // Ten precise units and one coarse step both change the zoom by a tenth: 1.0 becomes 1.1
    // either way, and 3.0 with a coarse -1 becomes 2.7. Results are held within 1 to 6, so 5.8 ×
    // 1.1 = 6.38 ends at 6.0 and 1.0 × 0.9 ends at 1.0.
    struct Case {
        double from;
        double delta;
        bool precise;
        double to;
    } cases[] = {
        {1.0, 10, true, 1.1},  {2.0, 10, true, 2.2},  {1.0, 1, false, 1.1},  {5.8, 10, true, 6.0},
        {1.0, -10, true, 1.0}, {3.0, -1, false, 2.7}, {6.0, 120, true, 6.0},
    };
    // The tolerance absorbs binary rounding in products such as 2.0 × 1.1. EXPECT lets the
    // remaining rows run after a failure, and the streamed inputs tell which row it was.
    for (const auto& c : cases) {
        EXPECT_NEAR(StageZoom::afterWheel(c.from, c.delta, c.precise), c.to, 1e-9)
            << c.from << " " << c.delta;
    }

    EXPECT_EQ(StageZoom::toggleTarget(1.0), 2.5);
    // 1.01 still counts as not zoomed, so a tiny leftover zoom goes in to 2.5 instead of snapping
    // back to 1.0.
    EXPECT_EQ(StageZoom::toggleTarget(1.01), 2.5);
    EXPECT_EQ(StageZoom::toggleTarget(1.02), 1.0);
    EXPECT_EQ(StageZoom::toggleTarget(6.0), 1.0);
}

TEST(StageLoadRules, TheFullSizeFollowsTheScreenInStepsAndIsNeverAskedSmaller) {
    // Zoom × longer side × screen scale gives the pixels needed, rounded up to a step: 2 × 1000 ×
    // 1 = 2000 asks for 2048, and scale 2 gives 4000 and so 4096. The small 100-pixel case still
    // gets 256.
    EXPECT_EQ(stageNeededFullSize(2, 1000, 700, 1), 2048);
    EXPECT_EQ(stageNeededFullSize(2, 1000, 700, 2), 4096);
    EXPECT_EQ(stageNeededFullSize(1, 100, 80, 1), 256);
    // A scale of 0.5 gives the same answer as 1; taken literally it would need just 1000 pixels.
    EXPECT_EQ(stageNeededFullSize(2, 1000, 700, 0.5), 2048);

    // A size is handed out once, and repeats or smaller sizes yield nullopt, meaning there is
    // nothing to fetch. The size counts as held from the moment it is requested, which is why
    // loaded() can report 4096 with no success call.
    StageFullSizeRequests requests;
    EXPECT_EQ(requests.request(2048), 2048);
    EXPECT_EQ(requests.request(2048), std::nullopt);
    EXPECT_EQ(requests.request(1024), std::nullopt);
    EXPECT_EQ(requests.request(4096), 4096);
    // The smaller request's empty answer, overtaken by the larger one, does not undo it.
    requests.failed(2048);
    EXPECT_EQ(requests.loaded(), 4096);
    // Failure of the largest request clears the record, so even the smaller 2048 may be asked for
    // again; otherwise the stage would be stuck without a full picture.
    requests.failed(4096);
    EXPECT_EQ(requests.loaded(), std::nullopt);
    EXPECT_EQ(requests.request(2048), 2048);
}

TEST(StageLoadRules, APictureNeverGivesWayToAWorseOne) {
    using Q = StagePictureQuality;
    // Quality decides first: a preview cannot displace a full picture, while a full one replaces a
    // preview. Between two full pictures the smaller loses, but an equal size wins, as with
    // 1536×2048 arriving over 2048×1536, so a turned version gets through. Between two previews
    // even a smaller one is accepted.
    struct Case {
        Q incoming;
        std::pair<int, int> pixels;
        Q current;
        std::optional<std::pair<int, int>> shown;
        bool replaces;
    } cases[] = {
        {Q::preview, {768, 512}, Q::none, std::nullopt, true},
        {Q::full, {2048, 1536}, Q::preview, std::pair{768, 512}, true},
        {Q::preview, {768, 512}, Q::full, std::pair{2048, 1536}, false},
        {Q::full, {4096, 3072}, Q::full, std::pair{2048, 1536}, true},
        {Q::full, {2048, 1536}, Q::full, std::pair{4096, 3072}, false},
        {Q::full, {1536, 2048}, Q::full, std::pair{2048, 1536}, true},
        {Q::preview, {700, 500}, Q::preview, std::pair{768, 512}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stagePictureReplaces(c.incoming, c.pixels, c.current, c.shown), c.replaces)
            << static_cast<int>(c.incoming) << " " << c.pixels.first;
    }
}

TEST(StageLayoutRules, OneQuarterTurnSwapsTheBoxAndASmallDocumentStaysCentred) {
    // At 90 degrees the 800×600 box becomes 600×800 before fitting. The 4000×3000 picture is then
    // limited by width: 600 / 4000 = 0.15, giving 600×450.
    EXPECT_EQ(stagePictureFit(800, 600, 90, std::pair{4000, 3000}), (StagePictureFit{600, 800, 600, 450}));
    EXPECT_EQ(stagePictureFit(800, 600, 0, std::pair{4000, 3000}), (StagePictureFit{800, 600, 800, 600}));
    // Without a pixel size, or with a zero side as in the next check, there is no ratio to fit, so
    // the picture takes the whole box.
    EXPECT_EQ(stagePictureFit(800, 600, 180, std::nullopt), (StagePictureFit{800, 600, 800, 600}));
    EXPECT_EQ(stagePictureFit(800, 600, 0, std::pair{0, 3000}), (StagePictureFit{800, 600, 800, 600}));

    // A document shorter than the area gets a negative origin that splits the spare room evenly:
    // (400 - 600) / 2 = -100, whatever origin was asked for. A longer one is clamped between 0 and
    // 1200 - 600 = 600.
    EXPECT_EQ(stageCentredOrigin(30, 400, 600), -100);
    EXPECT_EQ(stageCentredOrigin(-30, 1200, 600), 0);
    EXPECT_EQ(stageCentredOrigin(900, 1200, 600), 600);
    // Zooming 1× → 2× about the centre of a 600-point area keeps the centre in place.
    EXPECT_EQ(stageOriginZoomedAt(0, 300, 1, 2, 600), 300);
    // The reverse step: the point under the anchor is 300 + 300 = 600, halving the zoom moves it
    // to 300, and subtracting the anchor returns the origin to 0.
    EXPECT_EQ(stageOriginZoomedAt(300, 300, 2, 1, 600), 0);
}

TEST(FilmstripRules, OnlyANewSequenceRebuildsAndTheSourceTurnsIntoRange) {
    FilmstripMarks marks;
    // The result tells whether the strip must be rebuilt. Moving the current photo within the same
    // sequence returns false, yet the mark still moves.
    EXPECT_TRUE(marks.update({1, 2, 3}, 2));
    EXPECT_FALSE(marks.update({1, 2, 3}, 3));
    EXPECT_TRUE(marks.isCurrent(3));
    // An id outside the sequence leaves no photo marked, instead of keeping the previous mark.
    EXPECT_FALSE(marks.update({1, 2, 3}, 9));
    EXPECT_FALSE(marks.isCurrent(1) || marks.isCurrent(2) || marks.isCurrent(3));
    EXPECT_TRUE(marks.update({2, 3, 4}, 3));
    EXPECT_TRUE(marks.visible());
    // A single photo leaves nothing to move between, so the strip hides.
    marks.update({2}, 2);
    EXPECT_FALSE(marks.visible());

    PhotoSummary turned = photo(1);
    turned.thumbnailUrl = "https://cdn.example/t.jpg";
    // Rotation is normalised into 0 to 359, so -90 becomes 270. The aspect stays that of the
    // unturned 400×300 size.
    turned.rotation = -90;
    turned.width = 400;
    turned.height = 300;
    const auto source = filmstripSource(turned);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->rotation, 270);
    EXPECT_EQ(source->url, "https://cdn.example/t.jpg");
    EXPECT_DOUBLE_EQ(*source->aspect, 4.0 / 3);
    // No thumbnail URL means no source at all.
    EXPECT_EQ(filmstripSource(photo(2)), std::nullopt);

    // Thirteen need 852 points; narrower rows keep the current one and its nearest neighbours.
    using Range = std::pair<std::size_t, std::size_t>;
    EXPECT_EQ(filmstripShownRange(13, 6, 852), (Range{0, 13}));
    // Ranges are half-open. One point too few drops a whole item, and with an even count the extra
    // neighbour goes before the current one: 0 to 5 ahead of index 6, and 7 to 11 after it.
    EXPECT_EQ(filmstripShownRange(13, 6, 851), (Range{0, 12}));
    EXPECT_EQ(filmstripShownRange(13, 6, 660), (Range{1, 11}));
    // At either end the window shifts inward, keeping ten items instead of shrinking.
    EXPECT_EQ(filmstripShownRange(13, 0, 660), (Range{0, 10}));
    EXPECT_EQ(filmstripShownRange(13, 12, 660), (Range{3, 13}));
    // With no current photo the middle index 6 takes its place, and one item is shown however
    // narrow the row is.
    EXPECT_EQ(filmstripShownRange(13, std::nullopt, 10), (Range{6, 7}));
}

TEST(HistogramRules, TheCacheKeepsTheNewest120AndCurvesRiseByTheSquareRoot) {
    HistogramCache cache;
    // One more than the limit is stored, so exactly the first key has to go.
    for (int i = 0; i < 121; ++i) {
        cache.store("k" + std::to_string(i), PhotoHistogram{{double(i)}, {}, {}, {}});
    }
    EXPECT_EQ(cache.size(), 120u);
    EXPECT_EQ(cache.find("k0"), nullptr);
    ASSERT_NE(cache.find("k120"), nullptr);
    // Storing a key again makes it the newest: it outlives the next eviction.
    cache.store("k1", PhotoHistogram{{1}, {}, {}, {}});
    // By now k2 is the oldest, since k1 has just been renewed, so this store evicts k2.
    cache.store("k121", PhotoHistogram{});
    EXPECT_NE(cache.find("k1"), nullptr);
    EXPECT_EQ(cache.find("k2"), nullptr);

    // Points are spread evenly over the width, and each height is the base plus the square root of
    // the value times the full height: 4 + 0.5 × 50 = 29 for 0.25. The root lifts low values that
    // would otherwise hug the base.
    const auto curve = histogramCurve({0, 0.25, 1}, 0, 100, 4, 50);
    ASSERT_EQ(curve.size(), 3u);
    EXPECT_EQ(curve[0], QPointF(0, 4));
    EXPECT_EQ(curve[1], QPointF(50, 29));
    EXPECT_EQ(curve[2], QPointF(100, 54));
    // One value cannot span a width, so it gives no curve, just like an empty list.
    EXPECT_TRUE(histogramCurve({1}, 0, 100, 0, 50).empty());
    EXPECT_TRUE(histogramCurve({}, 0, 100, 0, 50).empty());
}

TEST(InspectorFlowRules, ChipsWrapFivePointsApartAndAWideOneIsCut) {
    // Two chips and their gap take 205 of 210 points; a third would need 310, so it starts a row
    // at 20 + 5 = 25, for a total height of 45.
    const auto three = arrangeFlow({{100, 20}, {100, 20}, {100, 20}}, 210);
    ASSERT_EQ(three.frames.size(), 3u);
    EXPECT_EQ(three.frames[0], QRectF(0, 0, 100, 20));
    EXPECT_EQ(three.frames[1], QRectF(105, 0, 100, 20));
    EXPECT_EQ(three.frames[2], QRectF(0, 25, 100, 20));
    EXPECT_EQ(three.height, 45);
    const auto wide = arrangeFlow({{300, 20}, {50, 10}}, 200);
    EXPECT_EQ(wide.frames[0], QRectF(0, 0, 200, 20));
    EXPECT_EQ(wide.frames[1], QRectF(0, 25, 50, 10));
    EXPECT_EQ(arrangeFlow({}, 200).height, 0);
}

TEST(InspectorRules, TheColumnFollowsTheModeTheDetailAndItsLoad) {
    using B = InspectorBlock;
    PhotoInspectorContent content{photo(1), std::nullopt, false, std::nullopt};
    EXPECT_EQ(inspectorBlocks(content, InspectorMode::viewer), (std::vector{B::histogram, B::details}));
    EXPECT_EQ(inspectorBlocks(content, InspectorMode::library),
              (std::vector{B::preview, B::title, B::histogram, B::details}));

    // While loading, the spinner takes the place of the error; the message appears once loading
    // stops.
    content.loadingDetail = true;
    content.detailError = "Couldn't load this photo";
    EXPECT_EQ(inspectorBlocks(content, InspectorMode::viewer),
              (std::vector{B::histogram, B::details, B::spinner}));
    content.loadingDetail = false;
    EXPECT_EQ(inspectorBlocks(content, InspectorMode::viewer),
              (std::vector{B::histogram, B::details, B::error}));

    PhotoDetail detail;
    detail.photo = content.photo;
    // Empty notes still produce the notes block in the viewer, because the field is present.
    detail.notes = "";
    detail.coordinate = PhotoDetail::Coordinate{48.85, 2.35};
    detail.people = {{1, "Ann"}};
    detail.faceCount = 1;
    detail.tags = {"sea"};
    content.detail = detail;
    // With a detail at hand, neither the loading flag nor the error still set from above adds a
    // block. The library column leaves out notes, location and people but keeps the tags.
    content.loadingDetail = true;
    EXPECT_EQ(inspectorBlocks(content, InspectorMode::viewer),
              (std::vector{B::notes, B::histogram, B::details, B::location, B::people, B::tags}));
    EXPECT_EQ(inspectorBlocks(content, InspectorMode::library),
              (std::vector{B::preview, B::title, B::histogram, B::details, B::tags}));
}

TEST(InspectorRules, ExposureValuesAreWrittenByModeAndMissingOnesStayOut) {
    PhotoSummary p = photo(1);
    EXPECT_FALSE(hasAnyExposure(inspectorExposure(p, InspectorMode::viewer)));
    p.details.iso = 400;
    const auto onlyISO = inspectorExposure(p, InspectorMode::viewer);
    EXPECT_EQ(onlyISO, (PhotoExposure{std::nullopt, std::nullopt, "ISO 400", std::nullopt}));
    p.details.exposureTime = "1/250";
    p.details.aperture = 2.8;
    p.details.focalLength = 35;
    // The viewer spells out units, while the library writes the same values compactly, dropping
    // "ISO" and the "s".
    EXPECT_EQ(inspectorExposure(p, InspectorMode::viewer),
              (PhotoExposure{"1/250 s", "\u01922.8", "ISO 400", "35 mm"}));
    EXPECT_EQ(inspectorExposure(p, InspectorMode::library),
              (PhotoExposure{"1/250", "\u01922.8", "400", "35mm"}));
    // Infinite or negative numbers are treated as missing, so they never reach the text.
    p.details.aperture = std::numeric_limits<double>::infinity();
    p.details.focalLength = -3;
    const auto odd = inspectorExposure(p, InspectorMode::library);
    EXPECT_EQ(odd.aperture, std::nullopt);
    EXPECT_EQ(odd.focalLength, std::nullopt);

    EXPECT_EQ(starRatingLabel(0), "No rating");
    EXPECT_EQ(starRatingLabel(1), "1 star");
    EXPECT_EQ(starRatingLabel(4), "4 stars");
}

TEST(InspectorRules, DetailRowsByModeAndTheFileLine) {
    // A fixed locale keeps the expected number formats independent of the machine running the
    // test.
    const auto locale = Text::Locale::named("en_US");
    PhotoSummary p = photo(1, "a.jpg");
    p.cameraMake = "Sony";
    p.cameraModel = "ILCE-7M3";
    p.width = 6000;
    p.height = 4000;
    p.details.originalFilename = "DSC01.ARW";
    p.details.sizeBytes = 1536;
    p.details.rate = 3.5;
    PhotoDetail detail;
    detail.photo = p;
    detail.journeys = {{5, "Lisbon"}};
    detail.placeName = "Belém";
    const PhotoInspectorContent content{p, detail, false, std::nullopt};

    // The original filename wins over a.jpg, 6000 × 4000 gives 24.0 MP, and 1536 bytes is 1.5 KB
    // at 1024 bytes each.
    EXPECT_EQ(fileSummaryLine(p, locale), "DSC01.ARW \u00B7 24.0 MP \u00B7 1.5 KB");
    const auto viewer = inspectorDetailRows(content, InspectorMode::viewer, Text::TimeZone::utc(), locale);
    std::vector<std::string> names;
    for (const auto& row : viewer) {
        names.push_back(row.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Camera", "File", "Journey"}));
    EXPECT_EQ(viewer[0].value, "Sony ILCE-7M3");
    EXPECT_EQ(viewer[1].kind, InspectorDetailRow::Kind::mono);
    EXPECT_EQ(viewer[2].journeys, detail.journeys);

    const auto library = inspectorDetailRows(content, InspectorMode::library, Text::TimeZone::utc(), locale);
    names.clear();
    for (const auto& row : library) {
        names.push_back(row.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Camera", "Place", "Journey", "Rating"}));
    EXPECT_EQ(library[1].value, "Belém");
    // The rate of 3.5 is rounded up to whole stars.
    EXPECT_EQ(library.back().stars, 4);

    EXPECT_EQ(inspectorMapLabel(std::string("Lisbon")), "Map of Lisbon");
    EXPECT_EQ(inspectorMapLabel(std::nullopt), "Map");
    // 4000 metres is about 0.036 degrees at the equator. At latitude 60 a degree of longitude
    // covers half the distance, so its span doubles to 0.07186.
    const auto [latitudeDelta, longitudeDelta] = regionSpan(0, 4000);
    EXPECT_NEAR(latitudeDelta, 0.03593, 1e-4);
    EXPECT_NEAR(longitudeDelta, 0.03593, 1e-4);
    EXPECT_NEAR(regionSpan(60, 4000).second, 0.07186, 1e-4);
}

TEST(ViewerRules, KeysShareLinksAndTitle) {
    using K = ViewerKeyPress::Key;
    EXPECT_EQ(viewerKeyAction({K::left, false}), ViewerKey::previous);
    EXPECT_EQ(viewerKeyAction({K::right, false}), ViewerKey::next);
    EXPECT_EQ(viewerKeyAction({K::space, false}), ViewerKey::close);
    // The same key with its second field set is left unhandled, so the flag overrides the arrow.
    EXPECT_EQ(viewerKeyAction({K::left, true}), ViewerKey::unhandled);
    EXPECT_EQ(viewerKeyAction({K::other, false}), ViewerKey::unhandled);

    // Sharing needs a URL with a scheme, so relative and empty ones give no link. Opening in the
    // browser is narrower: http and https pass, while file, javascript and ftp links are shared
    // but not opened there.
    struct Case {
        std::optional<std::string> url;
        std::optional<std::string> shared;
        bool browser;
    } cases[] = {
        {"https://cdn.example/p/1.jpg", "https://cdn.example/p/1.jpg", true},
        {"http://127.0.0.1:9/p.jpg", "http://127.0.0.1:9/p.jpg", true},
        {"file:///etc/passwd", "file:///etc/passwd", false},
        {"javascript:alert(1)", "javascript:alert(1)", false},
        {"ftp://cdn.example/p.jpg", "ftp://cdn.example/p.jpg", false},
        {"p/1.jpg", std::nullopt, false},
        {"", std::nullopt, false},
        {std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        PhotoSummary p = photo(1);
        p.url = c.url;
        EXPECT_EQ(viewerShareLink(p), c.shared) << c.url.value_or("none");
        if (c.shared) {
            EXPECT_EQ(opensInBrowser(*c.shared), c.browser) << *c.shared;
        }
    }
    EXPECT_EQ(viewerShareLink(std::nullopt), std::nullopt);

    PhotoSummary p = photo(1, "a.jpg");
    // The title falls back in order: the detail's title, the name of the detail's photo, the
    // summary's original filename, its plain filename, then "Photo". Hence b.jpg beats
    // Original.JPG as soon as a detail exists.
    EXPECT_EQ(viewerTitleText(std::nullopt, std::nullopt), "Photo");
    EXPECT_EQ(viewerTitleText(p, std::nullopt), "a.jpg");
    p.details.originalFilename = "Original.JPG";
    EXPECT_EQ(viewerTitleText(p, std::nullopt), "Original.JPG");
    PhotoDetail detail;
    detail.photo = photo(1, "b.jpg");
    EXPECT_EQ(viewerTitleText(p, detail), "b.jpg");
    detail.title = "Sunset";
    EXPECT_EQ(viewerTitleText(p, detail), "Sunset");
}
