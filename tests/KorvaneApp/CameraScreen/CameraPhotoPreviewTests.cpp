#include "Imaging/ImageFile.h"
#include "KorvaneApp/Camera/CameraErrors.h"
#include "KorvaneApp/Camera/CameraPreviewFiles.h"
#include "KorvaneApp/CameraScreen/CameraHUDBadge.h"
#include "KorvaneApp/CameraScreen/CameraPreview.h"
#include "KorvaneApp/Runtime/GuiThreadFixture.h"
#include "KorvaneApp/Widgets/PrivatePreviewFolder.h"
#include "KorvaneApp/Widgets/SpinnerView.h"
#include "UI/Accessibility.h"
#include "testing/EnvironmentVariables.h"
#include "testing/FileContents.h"
#include "testing/MediaFixtures.h"
#include "testing/TemporaryDirectory.h"

#include <QMouseEvent>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace korvane;
namespace fixtures = korvane::testing;

namespace {

std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

void touch(const std::string& path) {
    std::ofstream(path) << "old";
}

// The first preview of a run removes the previews earlier runs left (and nothing else); the
// second does not sweep again, so the first one's file stays. Each file is new and the user's alone.
TEST(CameraPreviewFiles, TheFirstPreviewOfARunSweepsTheLastRunsPreviews) {
    fixtures::TemporaryDirectory folder;
    const std::vector<std::string> swept{"preview-0123abcd-ef45-6789-ABCD-0123456789ab.jpg", "preview-0.png",
                                         "preview-ff-.jpg"};
    const std::vector<std::string> kept{"Preview-0123.jpg", "preview-0123x.jpg",    "preview-0123.jpeg",
                                        "preview-.jpg",     "preview-0123.jpg.tmp", "notes.txt"};
    for (const std::string& name : swept) {
        touch(folder / name);
    }
    for (const std::string& name : kept) {
        touch(folder / name);
    }

    CameraPreviewFiles run([&] { return folder.path(); });
    const std::string first = run.write("first bytes");
    std::set<std::string> expected(kept.begin(), kept.end());
    const std::string firstName = std::filesystem::path(first).filename().string();
    expected.insert(firstName);
    EXPECT_EQ(namesIn(folder.path()), expected);
    EXPECT_TRUE(CameraPreviewFiles::isPreviewName(firstName)) << firstName;
    EXPECT_EQ(firstName.size(), std::string("preview-").size() + 36 + 4);
    EXPECT_EQ(fixtures::readText(first), "first bytes");
    struct stat status {};
    ASSERT_EQ(::lstat(first.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    const std::string second = run.write("second bytes");
    EXPECT_NE(second, first);
    EXPECT_TRUE(std::filesystem::exists(first));
    EXPECT_EQ(fixtures::readText(second), "second bytes");

    // The next run's first preview removes both.
    CameraPreviewFiles next([&] { return folder.path(); });
    const std::string third = next.write("third");
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_FALSE(std::filesystem::exists(second));
    EXPECT_TRUE(std::filesystem::exists(third));
}

// The camera's previews live in "camera" inside the private preview folder; a link or another
// user's folder planted there is refused, and a folder that cannot be made is passed on without a
// sweep, so the next preview tries again.
TEST(CameraPreviewFiles, RefusesAFolderSomeoneElsePlanted) {
    fixtures::TemporaryDirectory cache;
    fixtures::EnvironmentVariables environment{{"XDG_CACHE_HOME", cache.path()}};
    const auto cameraFolder = [] { return privatePreviewFolder("camera"); };
    const std::string folder = cache / "Korvane/photo-previews/camera";
    std::filesystem::create_directories(cache / "elsewhere");
    touch(cache / "elsewhere/preview-0.jpg");
    std::filesystem::create_directories(cache / "Korvane/photo-previews");
    std::filesystem::create_directory_symlink(cache / "elsewhere", folder);

    CameraPreviewFiles files(cameraFolder);
    EXPECT_THROW(files.write("bytes"), PrivateFolderError);
    // Nothing was swept or written through the link.
    EXPECT_EQ(namesIn(cache / "elsewhere"), std::set<std::string>{"preview-0.jpg"});
    if (::geteuid() == 0) {
        std::filesystem::remove(folder);
        std::filesystem::create_directory(folder);
        ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
        EXPECT_THROW(files.write("bytes"), PrivateFolderError);
        std::filesystem::remove(folder);
    } else {
        std::filesystem::remove(folder);
    }
    const std::string written = files.write("bytes");
    EXPECT_EQ(std::filesystem::path(written).parent_path().string(), folder);
    struct stat status {};
    ASSERT_EQ(::lstat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
}

// A file that cannot be created there is the preview's own failure.
TEST(CameraPreviewFiles, AFileThatCannotBeWrittenIsReportedAsThePreviewsFailure) {
    fixtures::TemporaryDirectory folder;
    CameraPreviewFiles files([&] { return folder / "missing"; });
    try {
        files.write("bytes");
        FAIL() << "written";
    } catch (const CameraDisplayError& error) {
        EXPECT_EQ(error.message(), "Unable to preview the photo");
    }
}

struct CameraLargePictureTest : GuiThreadFixture {
    fixtures::TemporaryDirectory folder;
    CameraLargePictureView view;
    int opened = 0;
    Lifetime listening;

    void SetUp() override {
        view.onOpen.subscribe(listening, [this] { ++opened; });
        view.resize(600, 400);
        view.show();
    }
    Bitmap picture(int width, int height) {
        const std::string path = fixtures::makeHalvesJPEG(folder.path(), "p.jpg", width, height);
        std::optional<Bitmap> decoded = decodeCameraPicture(fixtures::readText(path), 2400);
        EXPECT_TRUE(decoded);
        return decoded.value_or(Bitmap{});
    }
    void release(QPoint at) { QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, at); }
};

TEST_F(CameraLargePictureTest, OpensOnlyForAClickThatEndsInsideWhileItMay) {
    const AccessibilityTraits* traits = Accessibility::traits(&view);
    ASSERT_TRUE(traits && traits->press);
    // Not yet allowed: neither a click nor the accessibility press opens, and the press says so.
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    release(QPoint(300, 200));
    EXPECT_FALSE(traits->press());
    EXPECT_EQ(opened, 0);

    view.canOpen = true;
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    release(QPoint(700, 200)); // a drag that ends outside
    EXPECT_EQ(opened, 0);
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    release(QPoint(300, 200));
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(traits->press());
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(traits->label(), "Preview photo");
    EXPECT_EQ(traits->role, QAccessible::Button);
}

TEST_F(CameraLargePictureTest, ShowsOneStateAtATimeWithTheWholePictureFitted) {
    EXPECT_TRUE(view.image().isNull());
    EXPECT_FALSE(view.unavailable()->isVisible());
    EXPECT_FALSE(view.spinner()->running());

    view.showLoading();
    EXPECT_TRUE(view.spinner()->isVisible());
    EXPECT_TRUE(view.spinner()->running());

    view.showPicture(picture(3000, 1000), true);
    EXPECT_FALSE(view.spinner()->isVisible());
    EXPECT_EQ(view.image().width(), 2400); // decoded no larger than the page asks
    EXPECT_TRUE(view.movieBadge()->isVisible());
    EXPECT_EQ(view.movieBadge()->text(), "Movie");
    // Letter-boxed on the black ground, and fitted again at once after a resize.
    EXPECT_EQ(view.pictureRect(), QRectF(0, 100, 600, 200));
    view.resize(300, 400);
    EXPECT_EQ(view.pictureRect(), QRectF(0, 150, 300, 100));
    const QImage shown = view.grab().toImage();
    EXPECT_EQ(shown.pixelColor(150, 20), QColor(Qt::black));

    view.showUnavailable();
    EXPECT_TRUE(view.image().isNull());
    EXPECT_TRUE(view.unavailable()->isVisible());
    EXPECT_TRUE(view.movieBadge()->isVisible()); // the badge keeps its state
    view.showPicture(picture(200, 100), false);
    EXPECT_FALSE(view.unavailable()->isVisible());
    EXPECT_FALSE(view.movieBadge()->isVisible());
}

} // namespace
