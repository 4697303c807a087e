#include "KorvaneApp/Runtime/GuiThreadFixture.h"
#include "KorvaneApp/Widgets/UploadThumbnails.h"
#include "testing/FileContents.h"
#include "testing/MediaFixtures.h"
#include "testing/PeakMemory.h"
#include "testing/TemporaryDirectory.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>
#include <filesystem>
#include <sstream>
#include <sys/resource.h>

using namespace korvane;
using korvane::testing::TemporaryDirectory;
using Image = UploadThumbnails::Image;

namespace {

// Renders that end when the test says so, in the order they started.
struct ControlledRenders {
    std::vector<std::string> started;
    std::map<std::string, Continuation<Image>> pending;
    std::map<std::string, int> pathLookups;

    UploadThumbnails::Render render() {
        return [this](std::string path) -> Async<Image> {
            started.push_back(path);
            co_return co_await withContinuation<Image>(
                [this, path](Continuation<Image> resume) { pending.emplace(path, std::move(resume)); });
        };
    }
    UploadThumbnails::LocalPath localPath() {
        return [this](std::string id) -> Async<std::optional<std::string>> {
            ++pathLookups[id];
            if (id.rfind("gone", 0) == 0) {
                co_return std::nullopt;
            }
            co_return "/files/" + id;
        };
    }
    void finish(const std::string& path, bool succeed = true) {
        auto found = pending.find(path);
        ASSERT_NE(found, pending.end()) << path;
        auto resume = std::move(found->second);
        pending.erase(found);
        resume.resume(succeed
                          ? std::make_shared<const Bitmap>(Bitmap{1, 1, Bitmap::Layout::rgba, {1, 2, 3, 4}})
                          : nullptr);
    }
};

struct UploadThumbnailsTest : GuiThreadFixture {
    ControlledRenders renders;
    std::shared_ptr<UploadThumbnails> thumbnails =
        UploadThumbnails::make(renders.localPath(), renders.render(), clock);
    // Whether the list row of an item is on screen, for the requests of `askShown`.
    std::map<std::string, bool> shown;

    Task<Image> ask(const std::string& id) {
        return spawn(loop, [t = thumbnails, id]() -> Async<Image> { co_return co_await t->thumbnail(id); });
    }
    // A request of a row, wanted while `shown[id]` holds.
    Task<Image> askShown(const std::string& id) {
        shown[id] = true;
        return spawn(loop, [t = thumbnails, id, this]() -> Async<Image> {
            co_return co_await t->thumbnail(id, [this, id] { return shown[id]; });
        });
    }
    void settle() {
        loop.runUntilIdle();
        clock.advance(UploadThumbnails::settleTime);
        loop.runUntilIdle();
    }
    Image render(const std::string& id) {
        auto task = ask(id);
        loop.runUntilIdle();
        if (renders.pending.count("/files/" + id)) {
            renders.finish("/files/" + id);
        }
        return loop.run(task);
    }
};

} // namespace

TEST_F(UploadThumbnailsTest, FourRenderAtOnceAndTheRestFollowInArrivalOrder) {
    std::vector<Task<Image>> tasks;
    for (int i = 0; i < 10; ++i) {
        tasks.push_back(ask("item" + std::to_string(i)));
    }
    loop.runUntilIdle();
    EXPECT_EQ(renders.started,
              (std::vector<std::string>{"/files/item0", "/files/item1", "/files/item2", "/files/item3"}));
    EXPECT_EQ(thumbnails->running(), 4);
    EXPECT_EQ(thumbnails->waiting(), 6u);
    renders.finish("/files/item0");
    loop.runUntilIdle();
    ASSERT_EQ(renders.started.size(), 5u);
    EXPECT_EQ(renders.started.back(), "/files/item4");
    EXPECT_EQ(thumbnails->running(), 4);
    for (int i = 1; i < 10; ++i) {
        renders.finish("/files/item" + std::to_string(i));
        loop.runUntilIdle();
    }
    for (auto& task : tasks) {
        EXPECT_TRUE(loop.run(task));
    }
    EXPECT_EQ(thumbnails->running(), 0);
}

TEST_F(UploadThumbnailsTest, TwoRequestsForOneItemRenderOnce) {
    auto first = ask("a");
    auto second = ask("a");
    loop.runUntilIdle();
    EXPECT_EQ(renders.started.size(), 1u);
    renders.finish("/files/a");
    Image one = loop.run(first);
    ASSERT_TRUE(one);
    EXPECT_EQ(loop.run(second), one);
    EXPECT_EQ(thumbnails->cachedImage("a"), one);
    EXPECT_EQ(loop.run(ask("a")), one);
    EXPECT_EQ(renders.started.size(), 1u);
}

// Rows scrolled past while their requests wait for a slot are not rendered when the slot comes;
// a row that wants the same item again (or a requester that always wants it) still gets it.
TEST_F(UploadThumbnailsTest, ARequestNobodyWantsByItsTurnRendersNothing) {
    std::vector<Task<Image>> tasks;
    for (int i = 0; i < 8; ++i) {
        tasks.push_back(askShown("item" + std::to_string(i)));
    }
    settle();
    ASSERT_EQ(renders.started.size(), 4u);
    // Scrolled on: items 4 and 5 left the view; item 6 left it but the island asks for it too.
    shown["item4"] = shown["item5"] = shown["item6"] = false;
    auto island = ask("item6");
    for (int i = 0; i < 4; ++i) {
        renders.finish("/files/item" + std::to_string(i));
        loop.runUntilIdle();
    }
    EXPECT_EQ(renders.started, (std::vector<std::string>{"/files/item0", "/files/item1", "/files/item2",
                                                         "/files/item3", "/files/item6", "/files/item7"}));
    EXPECT_FALSE(loop.run(tasks[4]));
    EXPECT_FALSE(thumbnails->cachedImage("item4"));
    renders.finish("/files/item6");
    renders.finish("/files/item7");
    EXPECT_TRUE(loop.run(island));
    EXPECT_TRUE(loop.run(tasks[7]));
    EXPECT_EQ(thumbnails->running(), 0);
    EXPECT_EQ(thumbnails->waiting(), 0u);

    // Back in view: asked again, and made this time.
    shown["item4"] = true;
    auto again = askShown("item4");
    settle();
    renders.finish("/files/item4");
    EXPECT_TRUE(loop.run(again));
}

// A row's file is looked at only once the row has stayed on screen for the settle: rows that a
// batch moves on within it (or a scroll carries past) cost nothing, a row that stays is rendered
// as soon as the settle ends, and a row that moves to another place of the list (another cell
// asking for it) counts as staying. A request of no row begins at once.
TEST_F(UploadThumbnailsTest, ARowIsRenderedOnlyWhenItStaysForTheSettle) {
    struct Case {
        const char* name;
        std::chrono::milliseconds shownFor; // then the first cell stops showing it
        bool movesToAnotherCell;            // a second cell asks for it before the first lets go
        bool rendered;
    };
    const auto settleTime = UploadThumbnails::settleTime;
    const Case cases[] = {
        {"passes through", settleTime / 3, false, false},
        {"leaves just before the settle ends", settleTime - std::chrono::milliseconds(1), false, false},
        {"stays", settleTime, false, true},
        {"moves up the list", settleTime / 3, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = std::string("item-") + c.name;
        auto first = askShown(id);
        loop.runUntilIdle();
        clock.advance(c.shownFor);
        loop.runUntilIdle();
        if (c.shownFor < settleTime) {
            EXPECT_EQ(renders.pathLookups[id], 0) << "looked up before the settle ended";
            EXPECT_TRUE(renders.started.empty());
        }
        std::optional<Task<Image>> moved;
        if (c.movesToAnotherCell) {
            moved = spawn(loop, [t = thumbnails, id]() -> Async<Image> {
                co_return co_await t->thumbnail(id, [] { return true; });
            });
        }
        shown[id] = false;
        clock.advance(settleTime);
        loop.runUntilIdle();
        EXPECT_EQ(renders.pathLookups[id], c.rendered ? 1 : 0);
        EXPECT_EQ(renders.started.size(), c.rendered ? 1u : 0u);
        if (c.rendered) {
            renders.finish("/files/" + id);
        }
        EXPECT_EQ(bool(loop.run(first)), c.rendered);
        if (moved) {
            EXPECT_TRUE(loop.run(*moved));
        }
        EXPECT_EQ(bool(thumbnails->cachedImage(id)), c.rendered);
        renders.started.clear();
    }

    // Asked for by no row (the island's picture): begun before any time passes.
    auto island = ask("island");
    loop.runUntilIdle();
    EXPECT_EQ(renders.started, std::vector<std::string>{"/files/island"});
    renders.finish("/files/island");
    EXPECT_TRUE(loop.run(island));
}

TEST_F(UploadThumbnailsTest, NoFileOrAFailedRenderCachesNothing) {
    EXPECT_FALSE(render("gone1"));
    EXPECT_FALSE(render("gone1"));
    EXPECT_EQ(renders.pathLookups["gone1"], 2);
    EXPECT_TRUE(renders.started.empty());

    auto failing = ask("broken");
    loop.runUntilIdle();
    renders.finish("/files/broken", false);
    EXPECT_FALSE(loop.run(failing));
    EXPECT_FALSE(thumbnails->cachedImage("broken"));
    render("broken");
    EXPECT_EQ(renders.started.size(), 2u);
    EXPECT_EQ(thumbnails->running(), 0);
}

TEST_F(UploadThumbnailsTest, TheLeastRecentlyUsedGoesFirstAndAReadKeepsAThumbnail) {
    for (int i = 0; i < 240; ++i) {
        ASSERT_TRUE(render("item" + std::to_string(i)));
    }
    ASSERT_TRUE(thumbnails->cachedImage("item0")); // used again: now the most recent
    ASSERT_TRUE(render("item240"));
    EXPECT_TRUE(thumbnails->cachedImage("item0"));
    EXPECT_FALSE(thumbnails->cachedImage("item1"));
    EXPECT_TRUE(thumbnails->cachedImage("item2"));
    EXPECT_TRUE(thumbnails->cachedImage("item240"));
}

TEST_F(UploadThumbnailsTest, TheRunKeepsOneInstanceUntilItsTakeDown) {
    struct User {
        std::string id;
    };
    auto hooks = BasicRuntimeHooks<User>::make({}, clock);
    auto one = UploadThumbnails::shared(*hooks, renders.localPath());
    EXPECT_EQ(UploadThumbnails::shared(*hooks, renders.localPath()), one);
    loop.run(hooks->dispose([]() -> Async<void> { co_return; }));
    EXPECT_NE(UploadThumbnails::shared(*hooks, renders.localPath()), one);
}

// The island's tiles and the list's rows each hold the run's thumbnails while they wait for one,
// and the thumbnails hold the renders they wait for: only the renders' end lets the two go. The
// run's take-down ends them all, also those no clock tick or free slot would ever wake again (the
// process's clock resumes a settle on the loop it began on, which may be gone by then).
TEST_F(UploadThumbnailsTest, TheRunsTakeDownEndsEveryRequestAndLetsTheThumbnailsGo) {
    struct User {
        std::string id;
    };
    auto hooks = BasicRuntimeHooks<User>::make({}, clock);
    std::shared_ptr<UploadThumbnails> run =
        UploadThumbnails::shared(*hooks, renders.localPath(), renders.render(), clock);
    const std::weak_ptr<UploadThumbnails> kept = run;
    const auto request = [&](std::string id, bool ofARow) {
        return spawn(loop, [run, id, ofARow]() -> Async<Image> {
            co_return co_await run->thumbnail(id, ofARow ? UploadThumbnails::Wanted([] { return true; })
                                                         : UploadThumbnails::Wanted());
        });
    };
    std::vector<Task<Image>> rendering;
    for (const char* id : {"a", "b", "c", "d"}) {
        rendering.push_back(request(id, false));
    }
    Task<Image> waitingForASlot = request("e", false);
    Task<Image> settling = request("f", true);
    loop.runUntilIdle();
    ASSERT_EQ(renders.started.size(), 4u);
    ASSERT_EQ(run->waiting(), 1u);
    run.reset();

    Task<void> takeDown = spawn(
        loop, [hooks]() -> Async<void> { co_await hooks->dispose([]() -> Async<void> { co_return; }); });
    loop.runUntilIdle();
    EXPECT_TRUE(settling.isFinished()) << "the settle is cut short";
    EXPECT_FALSE(loop.run(settling));
    EXPECT_FALSE(takeDown.isFinished()) << "a render under way is waited for";
    for (const char* path : {"/files/a", "/files/b", "/files/c", "/files/d"}) {
        renders.finish(path);
    }
    loop.run(takeDown);
    for (Task<Image>& task : rendering) {
        EXPECT_TRUE(loop.run(task)) << "a render that was under way still counts";
    }
    EXPECT_FALSE(loop.run(waitingForASlot)) << "its turn came after the take-down";
    EXPECT_EQ(renders.started.size(), 4u);
    rendering.clear();
    waitingForASlot = {};
    settling = {};
    EXPECT_TRUE(kept.expired()) << "nothing holds the thumbnails once the requests have ended";

    // Asked for after the take-down: nothing, and nothing begun.
    std::shared_ptr<UploadThumbnails> late =
        UploadThumbnails::shared(*hooks, renders.localPath(), renders.render(), clock);
    loop.runUntilIdle();
    Task<Image> after = spawn(loop, [late]() -> Async<Image> { co_return co_await late->thumbnail("g"); });
    EXPECT_FALSE(loop.run(after));
    EXPECT_TRUE(renders.started.size() == 4u && renders.pathLookups["g"] == 0);
}

TEST(UploadThumbnailRender, PhotosRAWFilesAndVideosFitTheSquareUprightAndOtherFilesGiveNothing) {
    TemporaryDirectory folder;
    const std::string turned = korvane::testing::makeHalvesJPEG(folder.path(), "turned.jpg", 640, 480);
    korvane::testing::setOrientation(turned, 6);
    const std::string preview = korvane::testing::makeHalvesJPEG(folder.path(), "preview.jpg", 400, 300);
    const std::string dng = korvane::testing::makeDNG(folder.path(), "shot.dng", preview, 1);
    korvane::testing::ClipOptions clip;
    clip.width = 320;
    clip.height = 240;
    clip.sound = false;
    const std::string video = korvane::testing::makeClip(folder.path(), "clip.mp4", clip);
    const std::string text = folder / "notes.txt";
    korvane::testing::writeText(text, "not a picture");

    struct Case {
        std::string path;
        std::optional<std::pair<int, int>> size;
    };
    const std::vector<Case> cases{
        {turned, std::pair{96, 128}},
        {dng, std::pair{128, 96}},
        {video, std::pair{128, 96}},
        {text, std::nullopt},
        {folder / "missing.jpg", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto bitmap = UploadThumbnails::readThumbnail(c.path, 128);
        ASSERT_EQ(bitmap.has_value(), c.size.has_value());
        if (bitmap) {
            EXPECT_EQ(std::pair(bitmap->width, bitmap->height), *c.size);
        }
    }
    // The quarter-turned photo shows its red left half on top.
    auto upright = UploadThumbnails::readThumbnail(turned, 128);
    EXPECT_GT(upright->pixels[(10 * 96 + 48) * 4 + 2], 200);
}

// The square is the row's points in the screen's pixels: a screen at 100 % gets no more pixels
// than it shows. Photos as phones write them (no EXIF thumbnail: decoded at an eighth while they
// load) and as cameras do (the EXIF thumbnail) come out upright and filling it at either scale.
TEST(UploadThumbnailRender, APhotoFitsTheRowsSquareAtTheScreensScaleUpright) {
    const std::pair<double, int> scales[] = {{1.0, 64}, {1.25, 80}, {1.5, 96}, {2.0, 128}, {3.0, 192}};
    for (const auto& [scale, pixels] : scales) {
        EXPECT_EQ(UploadThumbnails::pixelSizeAt(scale), pixels) << scale;
    }
    // The test screens are at 1 and 2: the larger serves both.
    EXPECT_EQ(UploadThumbnails::screensPixelSize(), 128);

    TemporaryDirectory folder;
    const std::string phone = korvane::testing::makeHalvesJPEG(folder.path(), "phone.jpg", 2400, 1800);
    korvane::testing::setOrientation(phone, 6);
    const std::string camera = korvane::testing::makeHalvesJPEG(folder.path(), "camera.jpg", 2400, 1800);
    korvane::testing::setExifThumbnail(
        camera, korvane::testing::makeHalvesJPEG(folder.path(), "small.jpg", 160, 120));
    korvane::testing::setOrientation(camera, 6);
    for (const std::string& photo : {phone, camera}) {
        for (const double scale : {1.0, 2.0}) {
            SCOPED_TRACE(photo + " at " + std::to_string(scale));
            const int side = UploadThumbnails::pixelSizeAt(scale);
            auto bitmap = UploadThumbnails::readThumbnail(photo, side);
            ASSERT_TRUE(bitmap);
            ASSERT_EQ(std::pair(bitmap->width, bitmap->height), std::pair(side * 3 / 4, side));
            ASSERT_EQ(bitmap->layout, Bitmap::Layout::bgraPremultiplied);
            // Quarter-turned: the red left half on top, the blue right half below.
            const auto at = [&](int row, int channel) {
                return bitmap
                    ->pixels[(static_cast<std::size_t>(row) * bitmap->width + bitmap->width / 2) * 4 +
                             channel];
            };
            EXPECT_GT(at(side / 8, 2), 200);
            EXPECT_LT(at(side / 8, 0), 60);
            EXPECT_GT(at(side - side / 8, 0), 200);
            EXPECT_LT(at(side - side / 8, 2), 60);
        }
    }
}

// Videos of the sizes whose frames the scaler once overran, odd ones and turned ones: each gives a
// thumbnail of its shape.
// The niceness of every thread of this process, from /proc.
std::vector<int> threadNiceness() {
    std::vector<int> values;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        const std::string stat = korvane::testing::readText(task.path() / "stat");
        // The fields after the command's closing parenthesis; the niceness is the 17th of them.
        std::istringstream rest(stat.substr(stat.rfind(')') + 2));
        std::string field;
        for (int i = 1; i <= 17 && rest >> field; ++i) {
        }
        values.push_back(std::stoi(field));
    }
    return values;
}

// Thumbnails are for the eye only: they are made on threads below the program's priority, and
// the program's own threads keep theirs.
TEST_F(UploadThumbnailsTest, RendersRunBelowTheProgramsPriority) {
    // As the test was started: a run under `nice` starts every thread lower already.
    const int own = ::getpriority(PRIO_PROCESS, 0);
    ASSERT_LT(own, 19) << "no priority is left below this one";
    TemporaryDirectory folder;
    const std::string photo = korvane::testing::makeHalvesJPEG(folder.path(), "halves.jpg", 320, 240);
    auto task = spawn(loop, [photo]() -> Async<Image> {
        co_return co_await UploadThumbnails::renderThumbnail(photo, 128);
    });
    ASSERT_TRUE(loop.run(task));
    const auto niceness = threadNiceness();
    EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), own) << "this thread is left as it was";
    EXPECT_TRUE(std::any_of(niceness.begin(), niceness.end(), [&](int value) { return value > own; }));
}

TEST(UploadThumbnailRender, SmallOddAndTurnedVideosFitTheSquare) {
    TemporaryDirectory folder;
    struct Case {
        int width, height;
        std::optional<int> rotateDegrees;
        const char* pixelFormat;
        std::pair<int, int> size;
    } cases[] = {{360, 640, {}, "yuv420p", {72, 128}}, {300, 200, {}, "yuv420p", {128, 85}},
                 {200, 300, {}, "yuv420p", {85, 128}}, {300, 200, 90, "yuv420p", {85, 128}},
                 {201, 301, {}, "yuv444p", {85, 128}}, {1, 1, {}, "yuv444p", {128, 128}},
                 {1, 64, {}, "yuv444p", {2, 128}},     {64, 1, 90, "yuv444p", {2, 128}}};
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + "-" +
                                 std::to_string(c.rotateDegrees.value_or(0)) + ".mp4";
        SCOPED_TRACE(name);
        korvane::testing::ClipOptions clip;
        clip.seconds = 0.5;
        clip.width = c.width;
        clip.height = c.height;
        clip.sound = false;
        clip.rotateDegrees = c.rotateDegrees;
        clip.pixelFormat = c.pixelFormat;
        auto bitmap =
            UploadThumbnails::readThumbnail(korvane::testing::makeClip(folder.path(), name, clip), 128);
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(std::pair(bitmap->width, bitmap->height), c.size);
    }
}

// The list renders four at once: a photo is read from its file as the decoder needs it, and a
// huge file named as one is never read whole.
TEST(UploadThumbnailRender, LargeFilesAreNeverReadWhole) {
    TemporaryDirectory folder;
    const std::string big = korvane::testing::makeHalvesJPEG(folder.path(), "scan.jpg", 8000, 6000);
    const std::string sparse = folder / "sparse.jpg";
    korvane::testing::writeText(sparse, korvane::testing::readText(big));
    std::filesystem::resize_file(sparse, 10ull << 30);
    auto peak = [] { return static_cast<std::uint64_t>(korvane::testing::peakMemoryKilobytes()) * 1024; };
    // 48 megapixels uncompressed: 144 MB in the file, 192 MB decoded whole.
    const std::string tiff = korvane::testing::makeHalvesTIFF(folder.path(), "scan.tif", 8000, 6000);
    const std::uint64_t before = peak();
    EXPECT_FALSE(UploadThumbnails::readThumbnail(sparse, 128));
    for (const std::string& path : {big, tiff}) {
        SCOPED_TRACE(path);
        auto bitmap = UploadThumbnails::readThumbnail(path, 128);
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(std::pair(bitmap->width, bitmap->height), std::pair(128, 96));
        // Red on the left, blue on the right, as premultiplied BGRA.
        EXPECT_GT(bitmap->pixels[(48 * 128 + 8) * 4 + 2], 200);
        EXPECT_GT(bitmap->pixels[(48 * 128 + 120) * 4], 200);
    }
    EXPECT_LT(peak(), before + (96u << 20));
}

namespace {

struct CommandKeyTest : ::testing::Test {
    QWidget window;
    void SetUp() override {
        CommandKeyWatch::install();
        window.resize(300, 300);
        new QVBoxLayout(&window);
    }
    void showActive() {
        window.show();
        QApplication::setActiveWindow(&window);
    }
    bool pressWith(QWidget* focus, Qt::KeyboardModifiers modifiers) {
        focus->setFocus();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, modifiers);
        QApplication::sendEvent(focus, &press);
        return isCommandKeyForEditableText();
    }
};

} // namespace

TEST_F(CommandKeyTest, OnlyACtrlKeyInEditableTextCounts) {
    auto* line = new QLineEdit(&window);
    auto* text = new QTextEdit(&window);
    auto* readOnly = new QTextEdit(&window);
    readOnly->setReadOnly(true);
    auto* plain = new QPlainTextEdit(&window);
    auto* button = new QPushButton("Add", &window);
    auto* list = new QListWidget(&window);
    for (QWidget* w : std::initializer_list<QWidget*>{line, text, readOnly, plain, button, list}) {
        window.layout()->addWidget(w);
    }
    showActive();
    struct Case {
        const char* name;
        QWidget* focus;
        Qt::KeyboardModifiers modifiers;
        bool expected;
    };
    const std::vector<Case> cases{
        {"Ctrl in a line edit", line, Qt::ControlModifier, true},
        {"Ctrl in a text edit", text, Qt::ControlModifier, true},
        {"Ctrl in a plain-text edit", plain, Qt::ControlModifier, true},
        {"Ctrl with Shift in a line edit", line, Qt::ControlModifier | Qt::ShiftModifier, true},
        {"no Ctrl in a line edit", line, Qt::NoModifier, false},
        {"Ctrl in a read-only text edit", readOnly, Qt::ControlModifier, false},
        {"Ctrl on a button", button, Qt::ControlModifier, false},
        {"Ctrl in a list", list, Qt::ControlModifier, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pressWith(c.focus, c.modifiers), c.expected) << c.name;
    }

    ASSERT_TRUE(pressWith(line, Qt::ControlModifier));
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(button, &click);
    EXPECT_FALSE(isCommandKeyForEditableText()) << "the latest event is a click, not the key";
}
