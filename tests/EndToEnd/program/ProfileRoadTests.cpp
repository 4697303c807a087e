// The built program's profile on the road a person takes: signed in, a few photos uploaded, the
// profile opened from the account menu, and an avatar and banner changed elsewhere (as on the
// web) shown after a refresh on the profile and in the sidebar's account row. Judged from the
// service's journal and pictures of the screen.
#include "ProgramRoadTesting.h"

#include <QColor>

namespace {

using namespace korvane::endtoend;

struct ProfileRoad : ProgramRoad {
    std::string log() { return session.programLog().substr(0, 100000); }

    std::size_t sent(const std::string& operation) const {
        std::size_t count = 0;
        for (const LocalServiceEntry& entry : service->journal())
            count += entry.operation == operation;
        return count;
    }
    std::size_t requestsFor(const std::string& path) const {
        std::size_t count = 0;
        for (const LocalServiceEntry& entry : service->journal())
            count += entry.path == path;
        return count;
    }

    // Three photos handed to the running program as a second launch hands them, then sent.
    void uploadThreePhotos() {
        const std::string trip = folder / "Pictures/Trip";
        for (int i = 1; i <= 3; ++i)
            korvane::testing::makeNoiseJPEG(trip, "IMG_000" + std::to_string(i) + ".jpg", 96 + 16 * i,
                                            "2024:05:01 10:00:0" + std::to_string(i));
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
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40 &&
                    std::abs(c.blue() - colour.blue()) < 40)
                    ++count;
            }
        return count;
    }

    void shot(const std::string& name) {
        settledScreenshot(name);
        const std::string from = std::string(KORVANE_TEST_BINARY_DIR) + "/" + name + ".png";
        fs::create_directories("/tmp/shots/profile66");
        fs::copy_file(from, "/tmp/shots/profile66/" + name + ".png", fs::copy_options::overwrite_existing);
    }
};

struct ProfileRoadIn : ProfileRoad, ::testing::WithParamInterface<const char*> {};

TEST_P(ProfileRoadIn, TheProfileOpensFromTheAccountMenuAndANewAvatarReachesItAndTheSidebar) {
    const std::string appearance = GetParam();
    setAppearance(appearance);
    signInThroughSharedFile();
    launch();
    ASSERT_TRUE(waitForMainPhase()) << ::testing::PrintToString(windowTitles()) << log();
    uploadThreePhotos();
    if (HasFatalFailure())
        return;
    shot("profile-road-uploaded-" + appearance);

    // The account row at the foot of the sidebar opens the account menu; its first item is
    // Profile.
    std::string windowID;
    for (const auto& [id, title] : shownWindows())
        if (title.starts_with("Upload"))
            windowID = id;
    ASSERT_FALSE(windowID.empty()) << ::testing::PrintToString(windowTitles());
    const QImage window = screenshot("profile-road-window-" + appearance, windowID);
    ASSERT_FALSE(window.isNull());
    const std::size_t usersBefore = sent("DesktopCurrentUser");
    ASSERT_TRUE(session.click("Upload", 120, window.height() - 30));
    ASSERT_TRUE(waitUntil([&] { return session.shownPopups() > 0; }, 20s));
    shot("profile-road-account-menu-" + appearance);
    press("Down");
    press("Return");
    ASSERT_TRUE(waitForTitle("Profile")) << ::testing::PrintToString(windowTitles());
    // Coming on screen, the profile asks for the account and its banner.
    EXPECT_TRUE(service->waitFor(
        [&](const auto&) {
            return sent("DesktopCurrentUser") > usersBefore && sent("DesktopProfileBanner") > 0;
        },
        20s))
        << log();
    shot("profile-road-profile-" + appearance);
    const QImage before = screenshot("profile-road-profile-window-" + appearance, windowID);
    // The sidebar's left quarter, the content to its right.
    const QRect sidebar(0, 0, before.width() / 4, before.height());
    const QRect content(before.width() / 4, 0, before.width() * 3 / 4, before.height());
    const QColor red(255, 0, 0), blue(0, 0, 255), green(0, 128, 0);
    EXPECT_EQ(pixelsNear(before, sidebar, red), 0);
    EXPECT_EQ(pixelsNear(before, content, green), 0);

    // The avatar (red and blue halves) and the banner (green) changed on the web; Refresh
    // brings them in.
    const std::string pictures = folder / "pictures";
    fs::create_directories(pictures);
    const std::string avatar = korvane::testing::makeHalvesJPEG(pictures, "avatar.jpg", 512, 512);
    const std::string banner = pictures + "/banner.jpg";
    ASSERT_EQ(runCommand({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=green:s=1024x320",
                          "-frames:v", "1", "-q:v", "2", banner})
                  .exitCode,
              0);
    service->changeProfilePicture("avatar", readIfAny(avatar));
    service->changeProfilePicture("banner", readIfAny(banner));
    focus("Profile");
    press("ctrl+r");
    // The profile's card and the account row each load the new avatar; the card its banner.
    EXPECT_TRUE(service->waitFor(
        [&](const auto&) {
            return requestsFor("/media/profile/avatar-1.jpg") >= 1 &&
                   requestsFor("/media/profile/banner-2.jpg") >= 1;
        },
        20s))
        << log();
    shot("profile-road-changed-" + appearance);
    QImage after;
    EXPECT_TRUE(waitUntil(
        [&] {
            after = screenshot("profile-road-changed-window-" + appearance, windowID);
            return pixelsNear(after, sidebar, red) > 20 && pixelsNear(after, content, red) > 400 &&
                   pixelsNear(after, content, green) > 10000;
        },
        20s))
        << "sidebar red " << pixelsNear(after, sidebar, red) << ", profile red "
        << pixelsNear(after, content, red) << ", banner green " << pixelsNear(after, content, green);
    EXPECT_GT(pixelsNear(after, sidebar, blue), 20) << "the row's avatar shows both halves";
    // The account menu's header shows it too: more of the red half on the screen with it open.
    const QImage closed = screenshot("profile-road-menu-closed-" + appearance);
    const int redClosed = pixelsNear(closed, closed.rect(), red);
    ASSERT_TRUE(session.click("Profile", 120, window.height() - 30));
    ASSERT_TRUE(waitUntil([&] { return session.shownPopups() > 0; }, 20s));
    QImage open;
    EXPECT_TRUE(waitUntil(
        [&] {
            open = screenshot("profile-road-account-menu-changed-" + appearance);
            return pixelsNear(open, open.rect(), red) > redClosed + 200;
        },
        20s))
        << redClosed << " red pixels before, " << pixelsNear(open, open.rect(), red) << " with the menu";
    press("Escape");
    ASSERT_TRUE(waitUntil([&] { return session.shownPopups() == 0; }, 20s));
    // No upload of the program's own: the pictures came from elsewhere.
    EXPECT_EQ(requestsFor("/api/v1/upload/avatar") + requestsFor("/api/v1/upload/banner"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Appearances, ProfileRoadIn, ::testing::Values("light", "dark"));

} // namespace
