// The built program's profile on the road a person takes: signed in, a few photos uploaded, the
// profile opened from the account menu, the avatar changed from a library photo and the banner
// from a file of this computer, each crop moved and saved. Judged from the service's journal (the
// two uploads byte for byte) and pictures of the screen (the new avatar on the profile and in the
// sidebar's account row).
#include "ProgramRoadTesting.h"

#include <QBuffer>
#include <QColor>
#include <QImageReader>
#include <regex>

namespace {

using namespace korvane::endtoend;

struct ProfileRoad : ProgramRoad {

    std::size_t sent(const std::string& operation) const {
        std::size_t count = 0;
        for (const LocalServiceEntry& entry : service->journal()) {
            count += entry.operation == operation;
        }
        return count;
    }
    // The pictures fetched whose path begins so.
    std::size_t fetched(const std::string& prefix) const {
        std::size_t count = 0;
        for (const LocalServiceEntry& entry : service->journal()) {
            count += entry.method == "GET" && entry.path.starts_with(prefix) && entry.status == 200;
        }
        return count;
    }

    // Three photos of a red and a blue half, handed to the running program as a second launch
    // hands them, then sent.
    void uploadThreePhotos() {
        const std::string trip = folder / "Pictures/Trip";
        fs::create_directories(trip);
        for (int i = 1; i <= 3; ++i) {
            korvane::testing::makeHalvesJPEG(trip, "IMG_000" + std::to_string(i) + ".jpg", 1600 + 16 * i,
                                             1200);
        }
        ChildProcess& second = launch({trip});
        ASSERT_EQ(waitForExit(second), 0) << readIfAny(session.launchLog(session.launchCount() - 1));
        ASSERT_TRUE(waitForTitle("Upload")) << ::testing::PrintToString(windowTitles());
        focus("Upload");
        ASSERT_TRUE(sendUntilLanded(3)) << log();
    }

    // How many pixels of the picture's region are near `colour`.
    static int pixelsNear(const QImage& image, const QRect& region, QColor colour) {
        int count = 0;
        const QRect inside = region.intersected(image.rect());
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40 &&
                    std::abs(c.blue() - colour.blue()) < 40) {
                    ++count;
                }
            }
        }
        return count;
    }
};

struct ProfileRoadIn : ProfileRoad, ::testing::WithParamInterface<const char*> {
    // Points of the default window and of the sheets, in their own pixels.
    static constexpr int avatarX = 384, avatarY = 499;
    static constexpr int bannerButtonX = 1200, bannerButtonY = 461;
    static constexpr int uploadX = 120, uploadY = 80;
    static constexpr int tileX = 100, tileY = 250;
    static constexpr int canvasX = 380, canvasY = 250;

    // The picture uploads of one kind that the service answered.
    std::vector<LocalServiceEntry> uploads(const std::string& kind) const {
        std::vector<LocalServiceEntry> found;
        for (const LocalServiceEntry& entry : service->journal()) {
            if (entry.method == "POST" && entry.path == "/api/v1/upload/" + kind) {
                found.push_back(entry);
            }
        }
        return found;
    }
    // The JPEG a body carries when it is laid out as the program lays it out: a boundary of
    // "korvane-" and an upper-case UUID, the one part "file" named "crop.jpg", CR LF after each
    // line and the closing boundary; none otherwise.
    static std::optional<std::string> jpegOf(const std::string& body) {
        static const std::regex boundaryLine(
            "--(korvane-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12})\r\n");
        std::smatch match;
        const std::string first = body.substr(0, body.find('\n') + 1);
        if (!std::regex_match(first, match, boundaryLine)) {
            return std::nullopt;
        }
        const std::string boundary = match[1];
        const std::string disposition =
            "Content-Disposition: form-data; name=\"file\"; filename=\"crop.jpg\"\r\n";
        EXPECT_EQ(disposition.size(), 66u);
        const std::string before =
            "--" + boundary + "\r\n" + disposition + "Content-Type: image/jpeg\r\n\r\n";
        const std::string after = "\r\n--" + boundary + "--\r\n";
        if (body.size() < before.size() + after.size() || !body.starts_with(before) ||
            !body.ends_with(after)) {
            return std::nullopt;
        }
        return body.substr(before.size(), body.size() - before.size() - after.size());
    }
    static QSize jpegSize(const std::string& jpeg) {
        QByteArray bytes(jpeg.data(), qsizetype(jpeg.size()));
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer, "jpeg");
        return reader.size();
    }
    // Whether the window titled so closed.
    bool sheetGone(const std::string& title) {
        return waitUntil([&] { return !session.hasTitle(title); }, 30s);
    }
};

TEST_P(ProfileRoadIn, TheAvatarAndTheBannerAreChangedFromALibraryPhotoAndAFile) {
    const std::string appearance = GetParam();
    setAppearance(appearance);
    signInThroughSharedFile();
    launch();
    ASSERT_TRUE(waitForMainPhase()) << ::testing::PrintToString(windowTitles()) << log();
    uploadThreePhotos();
    if (HasFatalFailure()) {
        return;
    }

    // The account row at the foot of the sidebar opens the account menu; its first item is
    // Profile.
    const std::string windowID = openAccountMenu("Upload");
    ASSERT_FALSE(windowID.empty()) << "no account menu";
    shot("profile-road-account-menu-" + appearance);
    press("Down");
    press("Return");
    ASSERT_TRUE(waitForTitle("Profile")) << ::testing::PrintToString(windowTitles());
    EXPECT_TRUE(service->waitFor(
        [&](const auto&) { return sent("DesktopCurrentUser") > 0 && sent("DesktopProfileBanner") > 0; }, 20s))
        << log();
    shot("profile-road-profile-" + appearance);
    const QImage before = screenshot("profile-road-profile-window-" + appearance, windowID);
    // The sidebar's left quarter, the content to its right.
    const QRect sidebar(0, 0, before.width() / 4, before.height());
    const QRect content(before.width() / 4, 0, before.width() * 3 / 4, before.height());
    const QColor red(255, 0, 0), blue(0, 0, 255), green(0, 128, 0);
    EXPECT_EQ(pixelsNear(before, sidebar, red), 0);
    EXPECT_EQ(pixelsNear(before, content, red), 0);
    EXPECT_EQ(pixelsNear(before, content, green), 0);

    // The avatar: its circle opens "Change avatar"; a library photo goes to the editor.
    ASSERT_TRUE(session.click("Profile", avatarX, avatarY));
    ASSERT_TRUE(waitForTitle("Change avatar")) << ::testing::PrintToString(windowTitles());
    EXPECT_TRUE(service->waitFor([&](const auto&) { return sent("DesktopProfileLibrary") > 0; }, 20s));
    shot("profile-road-avatar-chooser-" + appearance, "Change avatar");
    const std::size_t sourcesBefore = sent("DesktopProfileSource");
    ASSERT_TRUE(session.click("Change avatar", tileX, tileY));
    ASSERT_TRUE(
        service->waitFor([&](const auto&) { return sent("DesktopProfileSource") > sourcesBefore; }, 20s));
    shot("profile-road-avatar-editor-" + appearance, "Change avatar");
    // The crop moved to the photo's right (the blue half), then saved with Return.
    ASSERT_TRUE(session.drag("Change avatar", canvasX, canvasY, canvasX - 120, canvasY));
    shot("profile-road-avatar-moved-" + appearance, "Change avatar");
    focus("Change avatar");
    press("Return");
    ASSERT_TRUE(service->waitFor([&](const auto&) { return !uploads("avatar").empty(); }, 30s)) << log();
    ASSERT_TRUE(sheetGone("Change avatar")) << ::testing::PrintToString(windowTitles());

    // The banner: "Change banner" opens its sheet; "Upload from computer" the file chooser, which
    // takes the typed path of a green picture taller than the banner's shape.
    const std::string pictures = folder / "pictures";
    fs::create_directories(pictures);
    const std::string banner = pictures + "/banner.jpg";
    ASSERT_EQ(runCommand({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=green:s=2400x1200",
                          "-frames:v", "1", "-q:v", "2", banner})
                  .exitCode,
              0);
    ASSERT_TRUE(session.click("Profile", bannerButtonX, bannerButtonY));
    ASSERT_TRUE(waitForTitle("Change banner")) << ::testing::PrintToString(windowTitles());
    shot("profile-road-banner-chooser-" + appearance, "Change banner");
    ASSERT_TRUE(session.click("Change banner", uploadX, uploadY));
    ASSERT_TRUE(waitForTitle("Choose profile image")) << ::testing::PrintToString(windowTitles());
    shot("profile-road-file-chooser-" + appearance, "Choose profile image");
    focus("Choose profile image");
    press("Tab");
    press("ctrl+a");
    EXPECT_TRUE(session.type(banner));
    press("Return");
    ASSERT_TRUE(waitUntil([&] { return !session.hasTitle("Choose profile image"); }, 20s));
    shot("profile-road-banner-editor-" + appearance, "Change banner");
    ASSERT_TRUE(session.drag("Change banner", canvasX, canvasY, canvasX, canvasY - 60));
    shot("profile-road-banner-moved-" + appearance, "Change banner");
    focus("Change banner");
    press("Return");
    ASSERT_TRUE(service->waitFor([&](const auto&) { return !uploads("banner").empty(); }, 30s)) << log();
    ASSERT_TRUE(sheetGone("Change banner")) << ::testing::PrintToString(windowTitles());

    // Each once, answered 200, laid out byte for byte around a JPEG of the shape's size.
    const struct {
        const char* kind;
        QSize size;
    } expected[] = {{"avatar", QSize(1024, 1024)}, {"banner", QSize(2048, 640)}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.kind);
        const auto sentUploads = uploads(e.kind);
        ASSERT_EQ(sentUploads.size(), 1u);
        EXPECT_EQ(sentUploads[0].status, 200);
        ASSERT_TRUE(sentUploads[0].body);
        const auto jpeg = jpegOf(*sentUploads[0].body);
        ASSERT_TRUE(jpeg) << sentUploads[0].body->substr(0, 300);
        EXPECT_EQ(jpegSize(*jpeg), e.size);
    }

    // The profile's card and the account row each load the new avatar; the card its banner.
    EXPECT_TRUE(service->waitFor(
        [&](const auto&) {
            return fetched("/media/profile/avatar-") >= 1 && fetched("/media/profile/banner-") >= 1;
        },
        20s))
        << log();
    // A settled picture of the window, taken again until the pictures it fetched are drawn.
    QImage after;
    EXPECT_TRUE(waitUntil(
        [&] {
            after = shot("profile-road-changed-" + appearance, "Profile");
            return pixelsNear(after, sidebar, blue) > 20 && pixelsNear(after, content, blue) > 400 &&
                   pixelsNear(after, content, green) > 10000;
        },
        30s))
        << "sidebar blue " << pixelsNear(after, sidebar, blue) << ", profile blue "
        << pixelsNear(after, content, blue) << ", banner green " << pixelsNear(after, content, green);
    // The crop was moved onto the blue half: the profile's avatar is more blue than red.
    EXPECT_GT(pixelsNear(after, content, blue), 2 * pixelsNear(after, content, red));
}

INSTANTIATE_TEST_SUITE_P(Appearances, ProfileRoadIn, ::testing::Values("light", "dark"));

} // namespace
