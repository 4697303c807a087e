#include "CameraPageSupport.h"
#include "Imaging/ImageFile.h"
#include "Imaging/ImageSource.h"
#include "KorvaneApp/CameraScreen/CameraControls.h"
#include "KorvaneApp/CameraScreen/CameraLiveParts.h"
#include "KorvaneApp/CameraScreen/CameraLiveViewControls.h"
#include "KorvaneApp/CameraScreen/CameraLiveViewPage.h"
#include "KorvaneApp/CameraScreen/CameraLiveViewStage.h"
#include "KorvaneApp/Widgets/SegmentedPicker.h"
#include "KorvaneApp/Widgets/SwitchButton.h"
#include "UI/Label.h"
#include "testing/CameraEmulator/HostileLiveViewStreams.h"
#include "testing/HostilePictures.h"
#include "testing/qt/HostileCaseWatch.h"

#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <ranges>

namespace korvane {
namespace {

using testing::CameraEmulator;

// A JPEG picture of the camera's live view: a gradient with a dark horizon.
std::string livePicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB888);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor(96, 140, 200));
    sky.setColorAt(1, QColor(230, 200, 150));
    painter.fillRect(image.rect(), sky);
    painter.fillRect(QRect(0, height * 2 / 3, width, height / 3), QColor(60, 80, 50));
    painter.end();
    Bitmap bitmap{.width = width, .height = height, .layout = Bitmap::Layout::rgb, .pixels = {}};
    bitmap.pixels.reserve(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        bitmap.pixels.insert(bitmap.pixels.end(), image.constScanLine(y), image.constScanLine(y) + width * 3);
    }
    return ImageFile::jpegData(bitmap).value();
}

class CameraLiveViewPageTest : public testing::CameraPageTest {
protected:
    // The emulator lists these endpoints, and the shooting settings when given.
    void offer(const std::vector<std::string>& suffixes, const std::string& settings = {}) {
        std::vector<std::pair<std::string, std::string>> endpoints;
        for (const std::string& suffix : suffixes) {
            endpoints.emplace_back(suffix, "");
        }
        if (!settings.empty()) {
            endpoints.emplace_back("shooting/settings", settings);
        }
        offerEndpoints(endpoints);
    }
    void makePage(CameraEmulator::LiveView liveView = {}) {
        if (liveView.pictures.empty()) {
            liveView.pictures = {livePicture(1920, 1280)};
        }
        emulator.setLiveView(std::move(liveView));
        makeModel();
        connect();
        page = new CameraLiveViewPage(errors, model);
        if (ground.layout()) {
            ground.layout()->addWidget(page); // a second page on the same ground
        } else {
            show(page, 1100, 760);
        }
        settleWindow();
    }
    std::size_t streamsOpened() const {
        const auto requests = emulator.requests();
        return static_cast<std::size_t>(std::ranges::count_if(requests, [](const auto& request) {
            return request.method == "GET" &&
                   (request.target.find("shooting/liveview/scrolldetail") != std::string::npos ||
                    request.target.find("shooting/liveview/multipart") != std::string::npos);
        }));
    }
    std::size_t writesTo(const std::string& suffix, const std::string& containing = {}) const {
        const auto writes = emulator.writes();
        return static_cast<std::size_t>(std::ranges::count_if(writes, [&](const auto& write) {
            return write.target.ends_with(suffix) && write.body.find(containing) != std::string::npos;
        }));
    }
    // The window system's events (exposure, window state) reach the window, then whatever they
    // set off runs.
    void settleWindow() {
        QCoreApplication::processEvents();
        settle();
    }
    // The page goes first, so that the stop it asks for on its way out runs to its end while the
    // session and the loop are still there.
    void TearDown() override {
        closePage();
        CameraPageTest::TearDown();
    }
    // Takes the page away and waits for the live-view stop it asks for on its way out.
    void closePage() {
        delete page.data();
        if (model) {
            settleUntil([&] { return !model->liveViewRequest() || model->liveViewRequest()->isFinished(); });
        }
    }
    bool hasFrame() const { return page && !page->stage()->picture().isNull(); }
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& notice : errors.notices()) {
            out.push_back(notice.message);
        }
        return out;
    }

    QPointer<CameraLiveViewPage> page;
};

TEST_F(CameraLiveViewPageTest, AClickOnThePictureMovesTheFocusToThatFramePixel) {
    offer({"shooting/liveview/afframeposition"});
    makePage();
    EXPECT_TRUE(page->running());
    settleUntil([&] { return hasFrame(); });
    EXPECT_EQ(page->stage()->frameSize(), QSize(1920, 1280));
    CameraLiveViewStage* stage = page->stage();
    // The stage is a 3:2 box, so its centre is the frame's.
    EXPECT_NEAR(double(stage->width()) / stage->height(), 1.5, 0.01);
    const QPoint centre(stage->width() / 2, stage->height() / 2);
    const std::optional<QPoint> pixel = stage->pick(centre);
    ASSERT_TRUE(pixel);
    EXPECT_NEAR(pixel->x(), 960, 2);
    EXPECT_NEAR(pixel->y(), 640, 2);
    QTest::mouseClick(stage, Qt::LeftButton, {}, centre);
    settleUntil([&] { return writesTo("shooting/liveview/afframeposition") == 1; });
    const std::string expected =
        "{\"positionx\":" + std::to_string(pixel->x()) + ",\"positiony\":" + std::to_string(pixel->y()) + "}";
    EXPECT_EQ(writesTo("shooting/liveview/afframeposition", expected), 1u);
    EXPECT_TRUE(messages().empty());
}

TEST_F(CameraLiveViewPageTest, MinimisingStopsTheStreamAndLetsGoOfTheShutterAndRestoringStartsItAgain) {
    offer({"shooting/control/shutterbutton/manual"});
    makePage();
    settleUntil([&] { return hasFrame(); });
    EXPECT_TRUE(page->running());
    EXPECT_EQ(streamsOpened(), 1u);

    // The shutter is held down when the window goes away.
    ASSERT_TRUE(page->shutter()->holds());
    int pageReleases = 0;
    Lifetime listening;
    page->shutter()->onRelease.subscribe(listening, [&] { ++pageReleases; });
    QTest::mousePress(page->shutter(), Qt::LeftButton);
    settleUntil([&] { return writesTo("shooting/control/shutterbutton/manual", "full_press") == 1; });
    EXPECT_EQ(model->state().shutterHeld, CameraShutterPhase::fullPress);

    ground.setWindowState(Qt::WindowMinimized);
    settleWindow();
    settleUntil([&] { return emulator.streamsLeft().size() == 1 && !model->state().shutterHeld; });
    EXPECT_FALSE(page->running());
    EXPECT_FALSE(page->shutter()->holding());
    EXPECT_EQ(pageReleases, 1);
    EXPECT_GE(writesTo("shooting/control/shutterbutton/manual", "release"), 1u);
    EXPECT_TRUE(page->stage()->picture().isNull());
    // The mouse coming up afterwards is no second release and no photo.
    QTest::mouseRelease(page->shutter(), Qt::LeftButton);
    settle();
    EXPECT_EQ(pageReleases, 1);
    EXPECT_EQ(writesTo("shooting/control/shutterbutton"), 0u);

    ground.setWindowState(Qt::WindowNoState);
    settleWindow();
    settleUntil([&] { return streamsOpened() == 2 && hasFrame(); });
    EXPECT_TRUE(page->running());
    EXPECT_TRUE(messages().empty());

    // Leaving the page stops live view as well.
    page->hide();
    settleUntil([&] { return emulator.streamsLeft().size() == 2; });
    EXPECT_FALSE(page->running());
}

TEST_F(CameraLiveViewPageTest, OverlaysAndStreamSizeChangesRestartTheStream) {
    offer({});
    makePage();
    settleUntil([&] { return hasFrame(); });
    ASSERT_EQ(streamsOpened(), 1u);
    const auto lastStream = [&] {
        std::string target;
        for (const auto& request : emulator.requests()) {
            if (request.method == "GET" && request.target.find("shooting/liveview/") != std::string::npos &&
                request.target.find("flip") == std::string::npos) {
                target = request.target;
            }
        }
        return target;
    };
    EXPECT_NE(lastStream().find("scrolldetail"), std::string::npos) << lastStream();
    EXPECT_EQ(page->size(), CameraLiveViewSize::medium);

    // Overlays off: the facts go at once and the stream comes back without them.
    QTest::mouseClick(page->overlaysRow()->toggle(), Qt::LeftButton);
    EXPECT_FALSE(page->overlays());
    EXPECT_FALSE(page->stage()->overlay()->showsGrid);
    EXPECT_FALSE(page->stage()->overlay()->info.has_value());
    settleUntil([&] { return streamsOpened() == 2 && emulator.streamsLeft().size() == 1; });
    EXPECT_NE(lastStream().find("multipart"), std::string::npos) << lastStream();

    // The size already chosen changes nothing; another one restarts at that size.
    page->sizeControl()->activateSegment(1);
    settle();
    EXPECT_EQ(streamsOpened(), 2u);
    page->sizeControl()->activateSegment(0);
    settleUntil([&] { return streamsOpened() == 3; });
    EXPECT_EQ(page->size(), CameraLiveViewSize::small);
    const auto writes = emulator.writes();
    const auto start = std::ranges::find_if(writes | std::views::reverse, [](const auto& write) {
        return write.target.ends_with("shooting/liveview");
    });
    ASSERT_NE(start, (writes | std::views::reverse).end());
    EXPECT_NE(start->body.find("small"), std::string::npos) << start->body;
    EXPECT_TRUE(messages().empty());
}

TEST_F(CameraLiveViewPageTest, AFailedStartIsReportedOnceAndTheStopStillGoesOut) {
    offer({});
    emulator.override("/ccapi/ver110/shooting/liveview",
                      {.status = 400, .body = R"({"message":"Invalid parameter"})", .times = 1});
    makePage();
    settleUntil([&] { return !errors.notices().empty(); });
    EXPECT_EQ(errors.notices().size(), 1u);
    EXPECT_TRUE(page->running());
    EXPECT_FALSE(hasFrame());
    // Turning the overlays off restarts it, which now works.
    QTest::mouseClick(page->overlaysRow()->toggle(), Qt::LeftButton);
    settleUntil([&] { return hasFrame(); });
    EXPECT_EQ(errors.notices().size(), 1u);
}

TEST_F(CameraLiveViewPageTest, WithoutAManualShutterAClickTakesAPhotoAndHoldFocusIsHidden) {
    offer({"shooting/control/shutterbutton"});
    makePage();
    EXPECT_FALSE(page->shutter()->holds());
    EXPECT_TRUE(page->afLock()->isHidden());
    QTest::mouseClick(page->shutter(), Qt::LeftButton);
    settleUntil([&] { return writesTo("shooting/control/shutterbutton") == 1; });
    EXPECT_EQ(writesTo("shooting/control/shutterbutton/manual"), 0u);
    EXPECT_TRUE(messages().empty());
}

TEST_F(CameraLiveViewPageTest, HoldFocusHalfPressesTheShutterAndShowsTheCamerasPhase) {
    offer({"shooting/control/shutterbutton/manual"});
    makePage();
    ASSERT_FALSE(page->afLock()->isHidden());
    EXPECT_FALSE(page->afLock()->isOn());
    QTest::mouseClick(page->afLock(), Qt::LeftButton);
    settleUntil([&] { return writesTo("shooting/control/shutterbutton/manual", "half_press") == 1; });
    EXPECT_EQ(model->state().shutterHeld, CameraShutterPhase::halfPress);
    EXPECT_TRUE(page->afLock()->isOn());
    EXPECT_TRUE(page->stage()->held()->isHidden()); // only a full press shows the badge

    QTest::mouseClick(page->afLock(), Qt::LeftButton);
    settleUntil([&] { return !model->state().shutterHeld; });
    EXPECT_EQ(writesTo("shooting/control/shutterbutton/manual", "release"), 1u);
    EXPECT_FALSE(page->afLock()->isOn());
    EXPECT_TRUE(messages().empty());
}

TEST_F(CameraLiveViewPageTest, AStreamStartedAgainShowsNoneOfTheLastOnesFrames) {
    offer({});
    makePage();
    settleUntil([&] { return hasFrame(); });
    // The page leaves and comes back at once; the camera now sends nothing that decodes.
    emulator.setLiveView({.pictures = {std::string("not a picture")}, .frames = 3});
    page->hide();
    EXPECT_FALSE(hasFrame());
    page->show();
    settleWindow();
    // A frame of the first stream still being decoded is done with once the decoder is idle.
    settleUntil([&] {
        return streamsOpened() == 2 && model->liveViewRequest()->isFinished() &&
               !decoders.back()->isDecoding();
    });
    EXPECT_TRUE(page->running());
    EXPECT_FALSE(hasFrame());
}

TEST_F(CameraLiveViewPageTest, APageThatReplacesAnotherKeepsItsFramesWhenTheOldOneGoes) {
    offer({});
    makePage();
    settleUntil([&] { return hasFrame(); });
    // As the camera screen swaps pages: the new one is made, the old one hidden and deleted, and
    // the new one shown. The new stream's pictures are smaller, so they are told apart.
    emulator.setLiveView({.pictures = {livePicture(960, 640)}});
    auto* next = new CameraLiveViewPage(errors, model);
    page->hide();
    closePage();
    ground.layout()->addWidget(next);
    page = next;
    settleWindow();
    settleUntil([&] { return page->stage()->frameSize() == QSize(960, 640); });
    EXPECT_TRUE(page->running());
}

TEST_F(CameraLiveViewPageTest, RecordShowsOnlyInMovieModeWithTheCapability) {
    struct Case {
        const char* what;
        bool record;
    };
    for (const Case c : {Case{"with the record button", true}, Case{"without it", false}}) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> endpoints{"shooting/control/moviemode"};
        if (c.record) {
            endpoints.push_back("shooting/control/recbutton");
        }
        offer(endpoints);
        makePage();
        ASSERT_FALSE(page->movieModeRow()->isHidden());
        EXPECT_TRUE(page->recordButton()->isHidden());

        QTest::mouseClick(page->movieModeRow()->toggle(), Qt::LeftButton);
        settleUntil([&] { return model->state().movieMode; });
        EXPECT_EQ(page->recordButton()->isHidden(), !c.record);
        if (c.record) {
            EXPECT_EQ(page->recordButton()->accessibleName().toStdString(), "Record movie");
            QTest::mouseClick(page->recordButton(), Qt::LeftButton);
            settleUntil([&] { return model->state().recording; });
            EXPECT_EQ(page->recordButton()->accessibleName().toStdString(), "Stop recording");
            EXPECT_FALSE(page->stage()->rec()->isHidden());
        }
        EXPECT_TRUE(messages().empty());
        closePage();
        loop.run(model->shutdown(), std::chrono::seconds(20));
        model.reset();
    }
}

TEST_F(CameraLiveViewPageTest, SettingsFillTheInspectorAndFollowWritesAndEvents) {
    offer({"shooting/settings/tv"}, R"({"tv":{"value":"1/125","ability":["1/60","1/125","1/250"]},
                  "iso":{"value":"auto","ability":[]},
                  "wb":{"value":"daylight","ability":["auto","daylight"]}})");
    makePage();
    settleUntil([&] { return page->settings().contains("tv"); });
    CameraChoiceStepper* tv = page->steppers().at("tv");
    EXPECT_FALSE(tv->isHidden());
    EXPECT_EQ(tv->value()->title(), "1/125");
    EXPECT_TRUE(page->steppers().at("av")->isHidden());
    EXPECT_FALSE(page->steppers().at("iso")->value()->isEnabled());
    EXPECT_EQ(page->readouts().at("tv")->value()->text(), "1/125");
    EXPECT_EQ(page->readouts().at("tv")->accessibleName().toStdString(), "Shutter, 1/125");
    EXPECT_TRUE(page->readouts().at("av")->isHidden());
    EXPECT_FALSE(page->facts().at("wb")->isHidden());

    // A write the camera takes shows its value, its choices kept.
    tv->raise();
    settleUntil([&] { return tv->value()->title() == "1/250"; });
    EXPECT_EQ(writesTo("shooting/settings/tv", "1/250"), 1u);
    EXPECT_EQ(page->readouts().at("tv")->value()->text(), "1/250");
    EXPECT_FALSE(tv->plus()->isEnabled());
    EXPECT_TRUE(tv->minus()->isEnabled());

    // The camera refuses the next: the stepper stays at what the camera said.
    emulator.override("/ccapi/ver100/shooting/settings/tv",
                      {.status = 400, .body = R"({"message":"Invalid parameter"})", .times = 1});
    tv->lower();
    settleUntil([&] { return !errors.notices().empty(); });
    EXPECT_EQ(tv->value()->title(), "1/250");
    EXPECT_EQ(errors.notices().front().scope, ErrorCenterScope::camera);

    // An event's settings win over the page's copy; one without settings changes nothing.
    settleUntil([&] { return emulator.heldPolls() >= 1; });
    emulator.pushEvent(
        R"({"tv":{"value":"1/60","ability":["1/60","1/125"]},"av":{"value":"f8.0","ability":[]}})");
    settleUntil([&] { return tv->value()->title() == "1/60"; });
    EXPECT_FALSE(tv->minus()->isEnabled());
    EXPECT_FALSE(page->steppers().at("av")->isHidden());
    EXPECT_EQ(page->readouts().at("av")->value()->text(), "f8.0");
    EXPECT_EQ(page->facts().at("wb")->value()->title(), "daylight");
}

// The section's settings as the camera (the emulator, answering them itself) reports them: every
// stepper and fact of the section with the camera's value, and a change the camera takes is what
// it reports afterwards.
TEST_F(CameraLiveViewPageTest, TheShootingSettingsSectionShowsTheCamerasSettings) {
    emulator.offerShootingSettings();
    makePage();
    settleUntil([&] { return hasFrame() && page->settings().contains("tv"); });
    EXPECT_FALSE(page->settingsHeading()->isHidden());
    const std::map<std::string, std::string> shown = {
        {"tv", "1/125"},
        {"av", "f5.6"},
        {"iso", "400"},
        {"exposure", "+0.0"},
        {"wb", "auto"},
        {"picturestyle", "standard"},
        {"drive", "single"},
        {"afmethod", "face+tracking"},
        {"afoperation", "oneshot"},
        {"metering", "evaluative"},
    };
    for (const auto& [key, value] : shown) {
        SCOPED_TRACE(key);
        if (auto stepper = page->steppers().find(key); stepper != page->steppers().end()) {
            EXPECT_FALSE(stepper->second->isHidden());
            EXPECT_EQ(stepper->second->value()->title(), value);
        } else {
            ASSERT_TRUE(page->facts().contains(key));
            EXPECT_FALSE(page->facts().at(key)->isHidden());
            EXPECT_EQ(page->facts().at(key)->value()->title(), value);
        }
    }
    EXPECT_EQ(page->readouts().at("shootingmodedial")->value()->text(), "m");
    ground.resize(1200, 1000);
    picture("camera-live-settings-light.png", AppearanceName::light);
    picture("camera-live-settings-dark.png", AppearanceName::dark);

    page->steppers().at("av")->raise();
    settleUntil([&] { return page->steppers().at("av")->value()->title() == "f8.0"; });
    EXPECT_EQ(writesTo("shooting/settings/av", "f8.0"), 1u);
    const CameraShootingSettingsData read =
        loop.run(model->service()->session().shootingSettings(), std::chrono::seconds(20));
    EXPECT_EQ(read.settings.at("av").value, CameraValue::string("f8.0"));
    EXPECT_TRUE(errors.notices().empty());
}

// A camera that reports none of the section's settings shows no empty section: no heading, no
// rule, only the way to all its settings.
TEST_F(CameraLiveViewPageTest, WithoutShootingSettingsTheSectionHasNoHeading) {
    makePage();
    settleUntil([&] { return emulator.heldPolls() >= 1; });
    EXPECT_TRUE(page->settings().empty());
    EXPECT_TRUE(page->settingsHeading()->isHidden());
    for (const auto& [key, stepper] : page->steppers()) {
        EXPECT_TRUE(stepper->isHidden()) << key;
    }
    for (const auto& [key, fact] : page->facts()) {
        EXPECT_TRUE(fact->isHidden()) << key;
    }
    EXPECT_FALSE(page->allSettings()->isHidden());
    ground.resize(1200, 800);
    picture("camera-live-no-settings-light.png", AppearanceName::light);
}

TEST_F(CameraLiveViewPageTest, Pictures) {
    offer({"shooting/liveview/afframeposition", "shooting/liveview/clickwb",
           "shooting/liveview/angleinformation", "shooting/control/shutterbutton/manual",
           "shooting/control/moviemode", "shooting/control/recbutton", "shooting/control/drivefocus",
           "shooting/control/af", "shooting/control/flickerdetection"},
          R"({"shootingmodedial":{"value":"m","ability":[]},
              "tv":{"value":"1/125","ability":["1/60","1/125","1/250"]},
              "av":{"value":"f5.6","ability":["f4.0","f5.6","f8.0"]},
              "iso":{"value":"400","ability":["100","200","400"]},
              "exposure":{"value":"+0.0","ability":[]},
              "wb":{"value":"daylight","ability":["auto","daylight"]},
              "picturestyle":{"value":"standard","ability":["auto","standard"]},
              "drive":{"value":"single","ability":["single","cont"]},
              "afmethod":{"value":"face+tracking","ability":[]},
              "afoperation":{"value":"oneshot","ability":["oneshot","servo"]},
              "metering":{"value":"evaluative","ability":["evaluative","spot"]},
              "antiflickershoot":{"value":"disable","ability":["enable","disable"]}})");
    CameraEmulator::LiveView live;
    live.detail =
        R"({"liveviewdata":{"histogram":[[0,2,6,12,20,26,30,24,16,9,4,1],[0,1,4,9,16,22,24,18,10,5,2,0],
                       [1,3,7,13,20,25,28,20,12,6,2,0],[2,5,9,14,18,20,18,12,8,4,1,0]],
                       "afframe":[{"x":900,"y":500,"width":240,"height":160,"status":1,"select":1},
                                  {"x":300,"y":300,"width":160,"height":120,"status":0,"select":0}],
                       "image":{"positionx":0,"positiony":0,"positionwidth":1920,"positionheight":1280}},
                       "angleinformation":{"cameraposture":0,"rolling":-250,"pitching":0}})";
    makePage(live);
    settleUntil(
        [&] { return hasFrame() && model->liveViewInfo().has_value() && page->settings().contains("tv"); });
    ASSERT_TRUE(model->liveViewInfo());
    ASSERT_FALSE(model->liveViewInfo()->afFrames.empty());
    EXPECT_FALSE(page->stage()->histogram()->isHidden());
    EXPECT_EQ(page->stage()->level()->text(), "Level -2.5\u00B0");
    // The row's words open the drawer as its chevron does, and close it again.
    auto* moreRow = page->findChild<QWidget*>(QStringLiteral("moreRow"));
    ASSERT_NE(moreRow, nullptr);
    QWidget* words = nullptr;
    for (QWidget* child : moreRow->findChildren<QWidget*>()) {
        if (auto* label = dynamic_cast<Label*>(child); label && label->text() == "More controls") {
            words = label;
        }
    }
    ASSERT_NE(words, nullptr);
    QTest::mouseClick(words, Qt::LeftButton);
    settle();
    EXPECT_TRUE(page->showPro());
    EXPECT_FALSE(page->drawer()->isHidden());
    QTest::mouseClick(words, Qt::LeftButton);
    settle();
    EXPECT_FALSE(page->showPro());
    EXPECT_TRUE(page->drawer()->isHidden());
    QTest::mouseClick(page->moreButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(page->drawer()->isHidden());
    ground.resize(1200, 1000);
    picture("camera-live-light.png", AppearanceName::light);
    picture("camera-live-dark.png", AppearanceName::dark);
}

// A hostile camera's live view: each picture of the table sent as the stream's frames. A bomb is
// dropped like a frame that does not decode, without being decoded, and the frame after it shows;
// frames at the camera's own sizes show at their size. The window stays responsive, the memory
// bounded, and no word is said: the stream goes on.
class HostileLiveViewFrames : public CameraLiveViewPageTest,
                              public ::testing::WithParamInterface<testing::HostilePicture> {};

TEST_P(HostileLiveViewFrames, AreDroppedOrShownWithTheWindowResponsiveAndTheMemoryBounded) {
    const testing::HostilePicture& row = GetParam();
    const testing::PictureBomb picture = row.picture();
    SCOPED_TRACE(picture.name);
    // After a bomb's frames, one of another size tells that the stream went on past them.
    const std::string next = testing::aLiveViewFrame(1024, 680);
    const auto own = ImageSource::pixelSizeOfBytes(row.shown ? picture.bytes : next);
    ASSERT_TRUE(own);
    CameraEmulator::LiveView liveView;
    liveView.pictures =
        row.shown ? std::vector<std::string>{picture.bytes} : std::vector<std::string>(5, picture.bytes);
    if (!row.shown) {
        liveView.pictures.push_back(next);
    }
    liveView.frames = liveView.pictures.size();
    offer({});
    {
        testing::HostileCaseWatch watch;
        makePage(std::move(liveView));
        ASSERT_TRUE(loop.runUntil(
            [&] {
                QApplication::processEvents();
                return hasFrame() && page->stage()->frameSize() == QSize(own->first, own->second);
            },
            std::chrono::seconds(20)));
        watch.expectBounded(row.name);
    }
    EXPECT_TRUE(page->running());
    EXPECT_EQ(messages(), std::vector<std::string>());
    EXPECT_EQ(row.sentence, "");
}

INSTANTIATE_TEST_SUITE_P(CameraScreen, HostileLiveViewFrames,
                         ::testing::ValuesIn(testing::hostileLiveViewFrames()),
                         [](const ::testing::TestParamInfo<testing::HostilePicture>& info) {
                             return info.param.name;
                         });

// A hostile camera's live view at its worst for the processor, each stream of the table into the
// real page over the plain stream (the detailed one the program's road takes). However fast the
// pictures come, no more of them are decoded than the screen shows, each at the size it is shown;
// a picture that never ends is dropped at its limit and the one before it stays. The frame keeps
// its own size, the window stays responsive, the memory bounded, and no word is said.
class HostileLiveViewStreams : public CameraLiveViewPageTest,
                               public ::testing::WithParamInterface<testing::HostileLiveViewStream> {};

TEST_P(HostileLiveViewStreams, AreDecodedAtTheScreensRateAndSizeWithTheWindowResponsiveAndTheMemoryBounded) {
    const testing::HostileLiveViewStream& row = GetParam();
    CameraEmulator::LiveView liveView = row.liveView();
    std::vector<CameraEmulator::Endpoint> plain;
    for (const CameraEmulator::Endpoint& endpoint : CameraEmulator::defaultEndpoints()) {
        if (endpoint.suffix != "shooting/liveview/scrolldetail") {
            plain.push_back(endpoint);
        }
    }
    emulator.setEndpoints(std::move(plain));
    double seconds = 0;
    {
        testing::HostileCaseWatch watch;
        const auto start = std::chrono::steady_clock::now();
        makePage(std::move(liveView));
        ASSERT_TRUE(loop.runUntil(
            [&] {
                QApplication::processEvents();
                return emulator.liveViewsSent() == 1 && hasFrame() && model->state().liveViewActive;
            },
            std::chrono::minutes(3)));
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        watch.expectBounded(row.name);
    }
    ASSERT_NE(streamsOpened(), 0u);
    CameraLiveViewStage* stage = page->stage();
    EXPECT_EQ(stage->frameSize(), QSize(row.width, row.height));
    EXPECT_GT(stage->picture().width(), 0);
    EXPECT_LT(std::max(stage->picture().width(), stage->picture().height()), 2 * stage->shownSize());
    const double rate = page->screen()->refreshRate() >= 1 ? page->screen()->refreshRate() : 60;
    std::printf("[ case ] %s: %.2f s of stream, %d pictures decoded\n", row.name.c_str(), seconds,
                decodes->load());
    EXPECT_LE(decodes->load(), seconds * rate + 2) << seconds << " s";
    EXPECT_TRUE(page->running());
    EXPECT_EQ(messages(), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(CameraScreen, HostileLiveViewStreams,
                         ::testing::ValuesIn(testing::hostileLiveViewStreams()),
                         [](const ::testing::TestParamInfo<testing::HostileLiveViewStream>& info) {
                             return info.param.name;
                         });

} // namespace
} // namespace korvane
