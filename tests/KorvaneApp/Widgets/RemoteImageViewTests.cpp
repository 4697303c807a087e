/*
 * Puts RemoteImageView widgets into a real window on one of two offscreen screens and checks what
 * they load, show and paint. The view works out a pixel size from its own size, the screen's scale
 * and the source's turn and aspect ratio, asks the pipeline for the matching bucket, and shows a
 * placeholder until the picture is there. Animations run on a hand-driven clock, so a test can
 * stop in the middle of a fade. State is read from the view's accessors; colours and corners are
 * read from an image it is painted into.
 */
#include "Imaging/ImageFile.h"
#include "KorvaneApp/Runtime/GuiThreadFixture.h"
#include "KorvaneApp/Widgets/RemoteImageView.h"
#include "KorvaneClients/media/BlurHashEncoder.h"
#include "UI/Animation.h"
#include "testing/FileContents.h"
#include "testing/HTTPTestServer.h"
#include "testing/HostilePictures.h"
#include "testing/MediaFixtures.h"
#include "testing/TemporaryDirectory.h"
#include "testing/qt/HostileCaseWatch.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWindow>
#include <filesystem>

using namespace korvane;
using korvane::testing::HTTPTestServer;
using korvane::testing::ScriptedResponse;
using korvane::testing::TemporaryDirectory;

namespace {

// A picture whose left half is red and right half blue, made once for the suite.
const std::string& halvesJPEG() {
    // Built on the first call and kept until the process ends. At 1600 × 1200 the picture is large
    // enough for the 1280 bucket, and its 4:3 shape gives the heights the tests expect: 768 × 576
    // and 1280 × 960.
    static const std::string bytes = [] {
        static TemporaryDirectory folder;
        return korvane::testing::readText(
            korvane::testing::makeHalvesJPEG(folder.path(), "halves.jpg", 1600, 1200));
    }();
    return bytes;
}

// Encodes sixteen pixels of one colour, so the placeholder drawn from the hash is close to that
// colour all over and a test can recognise it in a screenshot.
std::string solidHash(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    Bitmap solid{4, 4, Bitmap::Layout::rgb, {}};
    for (int i = 0; i < 16; ++i) {
        solid.pixels.insert(solid.pixels.end(), {r, g, b});
    }
    return BlurHashEncoder::encode(solid, std::nullopt, std::nullopt, 4, 3).value();
}

// The order of the members matters, as they are destroyed from the last to the first: the window
// goes with its child views while the pipeline they refer to still exists, and the server goes
// last.
struct RemoteImageViewTest : GuiThreadFixture {
    HTTPTestServer server;
    TemporaryDirectory home;
    std::unique_ptr<RemoteImagePipeline> pipeline;
    QWidget window;

    void SetUp() override {
        ASSERT_EQ(QGuiApplication::screens().size(), 2) << "the suite runs on two offscreen screens";
        // Fades now move only when a test calls advance(), however long a load takes.
        AnimationClock::setManual(true);
        AccessibilitySettings::setReduceMotion(false);
        RemoteImagePipeline::Configuration configuration;
        configuration.cacheDirectory = std::filesystem::path(home.path()) / "RemoteImages";
        pipeline = std::make_unique<RemoteImagePipeline>(configuration);
        server.route("/p.jpg", ScriptedResponse{.body = halvesJPEG()});
        window.resize(600, 400);
    }
    // Both settings are static and outlive the fixture, so they are set back here for the tests
    // that follow.
    void TearDown() override {
        AccessibilitySettings::setReduceMotion(false);
        AnimationClock::setManual(false);
    }
    void show(QScreen* screen) {
        // Moved before it is shown, so that views added later find the window on the wanted screen
        // and take that screen's scale from the start.
        moveTo(screen);
        window.show();
        QApplication::processEvents();
        ASSERT_EQ(window.windowHandle()->screen(), screen);
    }
    void moveTo(QScreen* screen) {
        window.move(screen->geometry().topLeft() + QPoint(20, 20));
        QApplication::processEvents();
    }
    static QScreen* screenNamed(const char* name) {
        for (QScreen* screen : QGuiApplication::screens()) {
            if (screen->name() == name) {
                return screen;
            }
        }
        return nullptr;
    }
    QScreen* standard() { return screenNamed("Standard"); }
    QScreen* hiDPI() { return screenNamed("HiDPI"); }

    // The window owns the view, which a test may also delete earlier. Size and visibility are set
    // before the source, so the first load is already for the right bucket. A child added to a
    // window that is already visible stays hidden until its own show().
    RemoteImageView* view(QSize size, std::optional<RemoteImageSource> source = std::nullopt) {
        auto* v = new RemoteImageView(&window, *pipeline);
        v->resize(size);
        v->show();
        v->setSource(source ? *source
                            : RemoteImageSource{server.url("/p.jpg"), std::nullopt, 0, std::nullopt});
        return v;
    }
    // Waits for exactly this bucket: an empty size and any other bucket both compare unequal.
    bool waitForPicture(RemoteImageView* v, int bucket) {
        return loop.runUntil([&] { return v->loadedSize() == bucket; });
    }
};

// Takes the place as fractions of the image, so the same call works at either screen scale. A
// fraction must stay below 1, which would be one pixel past the edge.
QColor pixel(const QImage& image, double x, double y) {
    return image.pixelColor(static_cast<int>(x * image.width()), static_cast<int>(y * image.height()));
}

} // namespace

TEST_F(RemoteImageViewTest, LoadsTheBucketItsSizeNeedsAndNeverASmallerOne) {
    show(hiDPI());
    RemoteImageView* v = view({200, 150});
    EXPECT_EQ(v->loadingSize(), 768); // 200 × 1.5 × 2 = 600
    ASSERT_TRUE(waitForPicture(v, 768));
    EXPECT_EQ(v->imagePixelSize(), QSize(768, 576));

    v->resize(400, 300); // 1,200 pixels
    // 1,200 is rounded up to 5 × 256 = 1280. The loading size is read straight after the resize,
    // so the new load must start without a turn of the loop.
    EXPECT_EQ(v->loadingSize(), 1280);
    EXPECT_EQ(v->imagePixelSize(), QSize(768, 576)); // the smaller picture stays meanwhile
    ASSERT_TRUE(waitForPicture(v, 1280));
    EXPECT_EQ(v->imagePixelSize(), QSize(1280, 960));

    // Back at the first size 768 would do, but the larger picture is kept and no load starts.
    v->resize(200, 150);
    EXPECT_EQ(v->loadedSize(), 1280);
    EXPECT_FALSE(v->loadingSize());
    // Both buckets came out of one download.
    EXPECT_EQ(server.requests("/p.jpg").size(), 1u);
}

TEST_F(RemoteImageViewTest, TheBucketFollowsTheAspectRatioAndTheTurn) {
    struct Case {
        QSize size;
        int rotation;
        std::optional<double> aspect;
        double scale;
        double wanted;
    };
    // Without an aspect ratio the target is the box's longer side × 1.5 × the scale. With one it
    // is the longer side of a picture that covers the box: in the second case a height of 200
    // needs a width of 200 × 1.5 = 300, which at scale 2 makes 600. In the third the turned box is
    // 300 high, so the width is 450.
    const std::vector<Case> cases{
        {{200, 150}, 0, std::nullopt, 2, 600}, {{200, 200}, 0, 1.5, 2, 600},
        {{300, 200}, 90, 1.5, 1, 450},   // the box is 200 × 300 in the picture's own orientation
        {{300, 200}, 0, 0.0, 1, 450},    // not positive: as without an aspect ratio
        {{100, 400}, 270, 0.5, 2, 1600}, // the box turns first: 2 × 1 × max(100, 400 ÷ 0.5)
    };
    for (const auto& c : cases) {
        // The URL is a mere filler: the target is worked out from the numbers alone, without a
        // view or a load.
        RemoteImageSource source{"u", std::nullopt, c.rotation, c.aspect};
        EXPECT_DOUBLE_EQ(
            RemoteImageLoading::targetPixelSize(source, c.size.width(), c.size.height(), c.scale), c.wanted)
            << c.size.width() << "×" << c.size.height() << " turned " << c.rotation;
    }
}

TEST_F(RemoteImageViewTest, OneQuarterTurnSwapsTheImageLayersSidesAndDrawsThePictureTurnedClockwise) {
    show(standard());
    RemoteImageView* v = view({300, 200}, RemoteImageSource{server.url("/p.jpg"), std::nullopt, 90, 4.0 / 3});
    // The layer has the view's sides swapped, 200 × 300, about the same centre (150, 100). Its
    // left edge is therefore 150 − 100 = 50 and its top 100 − 150 = −50.
    EXPECT_EQ(v->imageLayerBounds(), QRectF(50, -50, 200, 300));
    // The centre is the one point a turn about it leaves in place; were the turn made about
    // another point, the picture would slide out of the view.
    EXPECT_EQ(v->imageLayerTransform().map(QPointF(150, 100)), QPointF(150, 100));
    ASSERT_TRUE(loop.runUntil([&] { return v->loadedSize().has_value(); }));
    // A second is well past the fade's 0.18, so the screenshot shows the picture at full strength.
    AnimationClock::advance(1);
    QImage shot = v->grab().toImage();
    // The red left half of the picture is on top once turned clockwise.
    EXPECT_GT(pixel(shot, 0.5, 0.1).red(), 200);
    EXPECT_GT(pixel(shot, 0.5, 0.9).blue(), 200);
}

TEST_F(RemoteImageViewTest, NothingLoadsOutsideAWindowOrAtOnePointAndAMoveIntoAWindowLoads) {
    // This parent is never shown, so the view inside it has a size and a source but no visible
    // window.
    QWidget hidden;
    auto* outside = new RemoteImageView(&hidden, *pipeline);
    outside->resize(100, 100);
    outside->setSource(RemoteImageSource{server.url("/p.jpg"), std::nullopt, 0, std::nullopt});
    show(standard());
    RemoteImageView* thin = view({1, 100});
    RemoteImageView* flat = view({100, 1});
    // Gives a load that was wrongly started the chance to reach the server before the requests are
    // counted.
    loop.runUntilIdle();
    EXPECT_FALSE(outside->loadingSize() || thin->loadingSize() || flat->loadingSize());
    EXPECT_EQ(server.requestCount(), 0u);

    // Qt hides a widget when its parent changes, so it has to be shown again. Its 100 points then
    // ask for 100 × 1.5 = 150 pixels, which gives bucket 256.
    outside->setParent(&window);
    outside->show();
    EXPECT_EQ(outside->loadingSize(), 256);
    ASSERT_TRUE(waitForPicture(outside, 256));
}

TEST_F(RemoteImageViewTest, MovingToAScaleTwoScreenLoadsMore) {
    show(standard());
    RemoteImageView* v = view({200, 150});
    ASSERT_TRUE(waitForPicture(v, 512)); // 200 × 1.5 × 1 = 300
    // The view keeps its size; the change of scale alone doubles the target from 300 to 600 and so
    // asks for 768.
    moveTo(hiDPI());
    ASSERT_EQ(window.windowHandle()->screen(), hiDPI());
    EXPECT_EQ(v->loadingSize(), 768);
    ASSERT_TRUE(waitForPicture(v, 768));
}

TEST_F(RemoteImageViewTest, ALoadedPictureFadesInAndACachedOneShowsAtOnce) {
    show(standard());
    const std::string hash = solidHash(0, 200, 0);
    RemoteImageSource source{server.url("/p.jpg"), hash, 0, std::nullopt};
    RemoteImageView* first = view({200, 150}, source);
    EXPECT_TRUE(first->placeholderVisible());
    EXPECT_TRUE(first->hasPlaceholderImage());
    ASSERT_TRUE(waitForPicture(first, 512));
    ASSERT_TRUE(first->animations().contains("fade"));
    const Animation* fade = first->animations().animation("fade");
    EXPECT_EQ(fade->from, std::vector<double>{0});
    EXPECT_EQ(fade->to, std::vector<double>{1});
    EXPECT_DOUBLE_EQ(fade->duration, 0.18);
    EXPECT_EQ(fade->curve, TimingCurve::easeOut());
    // The placeholder has to stay beneath the picture while that is still partly transparent, and
    // goes when the fade has ended.
    EXPECT_TRUE(first->placeholderVisible());
    AnimationClock::advance(0.2);
    EXPECT_FALSE(first->animations().contains("fade"));
    EXPECT_FALSE(first->placeholderVisible());

    // Same address and bucket as the first view, so the bitmap is already in memory. The image is
    // there before the loop runs again, and there is nothing to fade from.
    RemoteImageView* second = view({200, 150}, source);
    EXPECT_TRUE(second->hasImage());
    EXPECT_FALSE(second->animations().contains("fade"));
    EXPECT_FALSE(second->placeholderVisible());
}

TEST_F(RemoteImageViewTest, WithReduceMotionNothingFades) {
    // Set before the view exists, so its whole load runs under the setting. The placeholder must
    // then go as soon as the picture is in, with no end of a fade to take it away.
    AccessibilitySettings::setReduceMotion(true);
    show(standard());
    RemoteImageView* v =
        view({200, 150}, RemoteImageSource{server.url("/p.jpg"), solidHash(0, 0, 200), 0, {}});
    ASSERT_TRUE(waitForPicture(v, 512));
    EXPECT_FALSE(v->animations().contains("fade"));
    EXPECT_FALSE(v->placeholderVisible());
}

TEST_F(RemoteImageViewTest, ASourceChangedMidFadeKeepsItsNewPlaceholder) {
    show(standard());
    // Never answered, so the second source stays at its placeholder for the rest of the test.
    server.route("/other.jpg", ScriptedResponse{.behaviour = ScriptedResponse::Behaviour::neverAnswer});
    RemoteImageView* v =
        view({200, 150}, RemoteImageSource{server.url("/p.jpg"), solidHash(0, 200, 0), 0, {}});
    ASSERT_TRUE(waitForPicture(v, 512));
    ASSERT_TRUE(v->animations().contains("fade"));
    const std::string next = solidHash(200, 0, 0);
    v->setSource(RemoteImageSource{server.url("/other.jpg"), next, 0, {}});
    // Goes past the moment when the first picture's fade would have ended. If that end still took
    // effect, it would hide the placeholder that now belongs to the new source.
    AnimationClock::advance(0.5);
    EXPECT_TRUE(v->placeholderVisible());
    EXPECT_TRUE(v->hasPlaceholderImage());
    EXPECT_FALSE(v->hasImage());
    QImage shot = v->grab().toImage();
    // Strong red with little green can only be the new placeholder: the old one was green, and the
    // halves of the old picture meet at this spot.
    EXPECT_GT(pixel(shot, 0.5, 0.5).red(), 180);
    EXPECT_LT(pixel(shot, 0.5, 0.5).green(), 60);
}

TEST_F(RemoteImageViewTest, AnEqualSourceChangesNothingAndNoURLShowsOnlyThePlaceholder) {
    show(standard());
    RemoteImageView* v = view({200, 150});
    ASSERT_TRUE(waitForPicture(v, 512));
    // A new object with the same values: sources are compared by content, so the picture stays and
    // nothing is loaded again.
    v->setSource(RemoteImageSource{server.url("/p.jpg"), std::nullopt, 0, std::nullopt});
    EXPECT_EQ(v->loadedSize(), 512);
    EXPECT_TRUE(v->hasImage());

    const std::string hash = solidHash(0, 0, 200);
    v->setSource(RemoteImageSource{std::nullopt, hash, 0, std::nullopt});
    loop.runUntilIdle();
    EXPECT_FALSE(v->hasImage());
    EXPECT_FALSE(v->loadingSize());
    EXPECT_EQ(server.requests("/p.jpg").size(), 1u);
    QImage shot = v->grab().toImage();
    EXPECT_GT(pixel(shot, 0.5, 0.5).blue(), 180);

    // Without a BlurHash text: the empty colour.
    v->setEmptyColor(DynamicColor(QColor(10, 20, 30)));
    v->setSource(RemoteImageSource{});
    // Compared exactly, unlike the BlurHash colours above, because a plain fill has no encoding
    // loss.
    EXPECT_EQ(v->grab().toImage().pixelColor(50, 50), QColor(10, 20, 30));
}

// The view keeps what it draws composed between paints: what it shows must still follow its
// picture, its colour and its corners, on either screen, and a translucent colour stays so.
TEST_F(RemoteImageViewTest, TheComposedViewFollowsItsPictureCornersAndColour) {
    AccessibilitySettings::setReduceMotion(true);
    for (QScreen* screen : {standard(), hiDPI()}) {
        SCOPED_TRACE(screen->name().toStdString());
        show(screen);
        RemoteImageView* v = view({200, 150});
        v->setCornerRadius(12);
        ASSERT_TRUE(loop.runUntil([&] { return v->hasImage(); }));
        // Paints onto a transparent image, so cut corners and a translucent colour can be read
        // from its alpha. The image has the screen's real pixels, 400 × 300 at scale 2. The empty
        // render flags leave out Qt's window background, which would otherwise fill the corners.
        const auto shot = [v] {
            const double scale = v->devicePixelRatioF();
            QImage image(v->size() * scale, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(scale);
            image.fill(Qt::transparent);
            v->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
            return image;
        };
        // The first paint may have to compose the view and the second can use what was kept; both
        // have to give the same result.
        for (int paint = 0; paint < 2; ++paint) {
            const QImage image = shot();
            EXPECT_EQ(pixel(image, 0, 0).alpha(), 0);
            EXPECT_EQ(pixel(image, 0.99, 0.99).alpha(), 0);
            EXPECT_EQ(pixel(image, 0.5, 0.02).alpha(), 255);
            EXPECT_GT(pixel(image, 0.1, 0.5).red(), 180);
            EXPECT_GT(pixel(image, 0.9, 0.5).blue(), 180);
        }
        v->setEmptyColor(DynamicColor(QColor(10, 20, 30)));
        v->setSource(RemoteImageSource{});
        EXPECT_EQ(pixel(shot(), 0.5, 0.5), QColor(10, 20, 30));
        // Only the colour changes here, neither source nor size, so this alone must make the view
        // compose itself anew.
        v->setEmptyColor(DynamicColor(QColor(10, 20, 30, 128)));
        const QColor translucent = pixel(shot(), 0.5, 0.5);
        // One step of tolerance, since the image holds premultiplied colours and blending rounds.
        EXPECT_NEAR(translucent.alpha(), 128, 1);
        EXPECT_EQ(pixel(shot(), 0, 0).alpha(), 0);
        delete v;
    }
}

// A picture shown at its own pixels is painted partly from the picture itself, partly from the
// composed rows of its corners: every row must show the picture's own row, the corners cut, and
// a view given another picture must show that one in every row, none of the one before.
TEST_F(RemoteImageViewTest, APictureShownAtItsOwnPixelsShowsItsOwnRowsAndOnlyTheNewestPicture) {
    AccessibilitySettings::setReduceMotion(true);
    show(standard());
    // The target is 172 × 1.5 = 258 pixels and the bucket 512, but the picture has just 172 × 129
    // and is expected to come out unscaled. On the standard screen one picture pixel then falls on
    // one view pixel.
    const QSize size(172, 129);
    // Each row of its own colour, which differs between the two pictures.
    const auto rows = [size](int seed) {
        // Red rises by two a row and blue falls by one, while green is the picture's own: 20 or
        // 220. In the last row, 128, red wraps from 254 to 0, but blue is 127 there and 255 in row
        // 0, so the two still differ.
        Bitmap bitmap{size.width(), size.height(), Bitmap::Layout::rgb, {}};
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                bitmap.pixels.insert(bitmap.pixels.end(),
                                     {std::uint8_t(y * 2), std::uint8_t(seed), std::uint8_t(255 - y)});
            }
        }
        return *ImageFile::jpegData(bitmap);
    };
    server.route("/a.jpg", ScriptedResponse{.body = rows(20)});
    server.route("/b.jpg", ScriptedResponse{.body = rows(220)});
    RemoteImageView* v = view(size, RemoteImageSource{server.url("/a.jpg"), std::nullopt, 0, std::nullopt});
    v->setCornerRadius(6);
    const auto shot = [v] {
        QImage image(v->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        v->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        return image;
    };
    // The first picture comes back at the end, so rows left over from the second would show. The
    // view has had /a.jpg since it was made, so the first round sets an equal source.
    for (const char* path : {"/a.jpg", "/b.jpg", "/a.jpg"}) {
        SCOPED_TRACE(path);
        v->setSource(RemoteImageSource{server.url(path), std::nullopt, 0, std::nullopt});
        ASSERT_TRUE(loop.runUntil([&] { return v->hasImage(); }));
        ASSERT_TRUE(v->loadedSize());
        const RemoteImagePipeline::Image picture = pipeline->cachedImage(server.url(path), *v->loadedSize());
        ASSERT_TRUE(picture);
        ASSERT_EQ(QSize(picture->width, picture->height), size);
        // The expected rows are the pipeline's own decoded pixels, since JPEG does not return the
        // colours that went in. QImage does not copy this buffer, so the picture has to stay alive
        // as long as the image is used.
        const QImage expected = QImage(picture->pixels.data(), picture->width, picture->height,
                                       picture->bytesPerRow(), QImage::Format_ARGB32_Premultiplied);
        for (int paint = 0; paint < 2; ++paint) {
            const QImage image = shot();
            // With a radius of 6 the corners take rows 0 to 5 and 123 to 128. The list has rows on
            // both sides of each border, 5 and 6, 122 and 123, where a row could be taken from the
            // wrong place. The columns keep clear of the corners themselves, which are cut.
            for (const int y : {0, 1, 5, 6, 7, 64, 121, 122, 123, 127, 128}) {
                for (const int x : {20, 86, 151}) {
                    EXPECT_EQ(image.pixel(x, y), expected.pixel(x, y)) << x << "," << y;
                }
            }
            EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
            EXPECT_EQ(qAlpha(image.pixel(171, 0)), 0);
            EXPECT_EQ(qAlpha(image.pixel(0, 128)), 0);
            EXPECT_EQ(qAlpha(image.pixel(171, 128)), 0);
        }
    }
    delete v;
}

namespace {

// A place that shows remote pictures, at the size it shows them (points): a thumbnail of a grid,
// the account's avatar. (The assistant's picture is the picture card's own row.)
struct RemotePictureCase {
    korvane::testing::HostilePicture row;
    QSize shownAt;
};

std::vector<RemotePictureCase> remotePictureCases() {
    std::vector<RemotePictureCase> cases;
    const auto add = [&](std::vector<korvane::testing::HostilePicture> rows, QSize shownAt) {
        for (auto& row : rows) {
            cases.push_back({std::move(row), shownAt});
        }
    };
    // On the standard screen, without an aspect ratio, these sizes ask for 180 × 1.5 = 270 and 40
    // × 1.5 = 60 pixels, so the buckets are 512 and 256.
    add(korvane::testing::hostileThumbnails(), {180, 120});
    add(korvane::testing::hostileAvatars(), {40, 40});
    return cases;
}

// Google Test finds this overload by the argument's type and prints the case's name in its
// messages instead of a dump of the object's bytes.
void PrintTo(const RemotePictureCase& c, std::ostream* out) {
    *out << c.row.name;
}

// RemoteImageViewTest already is a test fixture, so only the parameter interface is added;
// TestWithParam would bring in a second test base.
struct HostileRemotePictures : RemoteImageViewTest, ::testing::WithParamInterface<RemotePictureCase> {};

} // namespace

// A hostile picture server behind the thumbnails and the avatar: a bomb gives no picture, the view
// keeping its placeholder, without being decoded; an ordinary photo is shown at the bucket its
// place needs. A row of many pictures at once is a page of them, each from an address of its own:
// pictures their decoder holds whole wait their turn for the process's decoding memory. The window
// stays responsive and the memory bounded.
TEST_P(HostileRemotePictures, AreRefusedOrShownWithTheWindowResponsiveAndTheMemoryBounded) {
    const korvane::testing::HostilePicture& row = GetParam().row;
    const korvane::testing::PictureBomb picture = row.picture();
    SCOPED_TRACE(picture.name);
    const auto address = [](int index) { return "/hostile/" + std::to_string(index); };
    for (int index = 0; index < row.count; ++index) {
        server.route(address(index), ScriptedResponse{.headers = {{"Content-Type", picture.contentType}},
                                                      .body = picture.bytes});
    }
    show(standard());
    std::vector<RemoteImageView*> views;
    {
        // The scope measures creating the views, loading and painting, and leaves out the checks
        // and the deletion after it.
        korvane::testing::HostileCaseWatch watch;
        for (int index = 0; index < row.count; ++index) {
            views.push_back(view(GetParam().shownAt, RemoteImageSource{server.url(address(index)),
                                                                       std::nullopt, 0, std::nullopt}));
        }
        ASSERT_TRUE(loop.runUntil(
            [&] {
                // Called on each check of the condition, so the window goes on handling its Qt
                // events while the loads run.
                QApplication::processEvents();
                // All three parts are needed. A view that is not loading may have been refused or
                // may not have started, so each address must also have been asked for; and work on
                // a picture may outlast its view's interest, so the pipeline must be idle too.
                return std::all_of(views.begin(), views.end(),
                                   [&](RemoteImageView* v) { return !v->loadingSize(); }) &&
                       server.requests().size() >= std::size_t(row.count) && pipeline->runningLoads() == 0;
            },
            std::chrono::seconds(120)));
        for (RemoteImageView* v : views) {
            // Paints each view once, so that the cost of drawing is measured as well.
            v->grab();
        }
        watch.expectBounded(row.name);
    }
    for (RemoteImageView* v : views) {
        EXPECT_EQ(v->hasImage(), row.shown);
        EXPECT_EQ(v->loadedSize().has_value(), row.shown);
    }
    // Refused or shown, each picture has to give back the decoding memory it took; a rest kept
    // here would leave less for later pictures in the process.
    EXPECT_EQ(PictureLimits::decodingBudget().inUse(), 0u);
    EXPECT_EQ(row.sentence, ""); // the place keeps its placeholder, without words
    for (RemoteImageView* v : views) {
        delete v;
    }
}

INSTANTIATE_TEST_SUITE_P(Kit, HostileRemotePictures, ::testing::ValuesIn(remotePictureCases()),
                         [](const ::testing::TestParamInfo<RemotePictureCase>& info) {
                             // Becomes part of the test's name, so the rows' names must differ
                             // from one another and hold only letters, digits and underscores.
                             return info.param.row.name;
                         });
