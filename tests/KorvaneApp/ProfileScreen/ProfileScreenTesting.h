/*
 * Drives a real profile service on the GUI thread against a scripted server, with no network.
 * SetUp puts the process-wide appearance and announcement state at a known start, then builds the
 * service from lambdas that capture the fixture. Those lambdas read the fixture's fields when they
 * run, so a test can change the user, the library or the upload outcome after SetUp and the next
 * request sees it. Searches and accepted uploads are recorded for the test to check. Work moves
 * only when the loop is settled, which TearDown does once more while the fields still exist.
 */
#pragma once

#include "Concurrency/GuiThread.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "Concurrency/TurnSignal.h"
#include "Imaging/ImageFile.h"
#include "KorvaneApp/Profile/ProfileService.h"
#include "KorvaneApp/Profile/ProfileTesting.h"
#include "KorvaneApp/SignIn/SignedInUser.h"
#include "KorvaneApp/SignIn/UploadErrorText.h"
#include "KorvaneApp/Widgets/ApplicationPalette.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/KitTesting.h"
#include "KorvaneApp/Widgets/ScreenTesting.h"
#include "UI/Announcements.h"
#include "UI/Appearance.h"

#include <QApplication>
#include <QDir>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace korvane::testing {

// The signed-in account the profile's views are built for.
inline SignedInUser profileUser() {
    SignedInUser user;
    user.id = "7";
    user.name = "Ann Example";
    user.email = "ann@example.com";
    user.tier = "pro";
    return user;
}

// The number in the filename is the id plus 1000: id 5 gives "IMG_1005.jpg".
inline PhotoSummary libraryPhoto(std::int64_t id) {
    PhotoSummary photo;
    photo.id = id;
    photo.filename = "IMG_" + std::to_string(1000 + id) + ".jpg";
    return photo;
}

// The GUI thread on a test loop, a manual clock, and a profile service of the signed-in user
// "7" whose server answers are the test's: library pages, photo bytes and uploads.
struct ProfileScreenTest : ::testing::Test {
    // Declared before the executor and the clock, which are both built from it, and so destroyed
    // after them.
    TestLoop loop;
    ScopedMainExecutor main{loop};
    ManualClock clock{loop.settler()};
    std::optional<SignedInUser> user;
    std::int64_t generation = 1;
    std::vector<PhotoSummary> libraryItems;
    bool libraryHasNext = false;
    // One entry for each library request, in order; nullopt marks a request without a search.
    std::vector<std::optional<std::string>> searches;
    std::string photoJPEG;
    std::vector<std::string> uploads;
    // When set, uploads wait for it; with `uploadFailure` the server refuses them.
    std::shared_ptr<TurnSignal> uploadGate;
    bool uploadFailure = false;
    std::shared_ptr<ProfileService> service;

    void SetUp() override {
        Brand::registerFonts(brandFontsFolder());
        Appearance::setSystem(AppearanceName::light);
        Appearance::setApplication(std::nullopt);
        Announcements::clearRecorded();
        SignedInUser signedIn;
        signedIn.id = "7";
        signedIn.name = "Ada";
        signedIn.email = "ada@example.com";
        user = signedIn;
        photoJPEG = *ImageFile::jpegData(testPicture(1200, 800));
        // `updateUser` stores the user it is given whatever generation comes with it.
        ProfileAccount account{
            .user = [this] { return user; },
            .generation = [this] { return generation; },
            .updateUser = [this](SignedInUser given, std::int64_t) { user = given; },
        };
        ProfileAPI api;
        // Dereferences `user`, so it must hold an account whenever this runs.
        api.currentUser = [this]() -> Async<SignedInUser> { co_return *user; };
        api.banner = [](std::string) -> Async<std::optional<ProfileBanner>> { co_return std::nullopt; };
        api.library = [this](std::int64_t page, std::int64_t,
                             std::optional<std::string> search) -> Async<PageResult<PhotoSummary>> {
            searches.push_back(search);
            PageResult<PhotoSummary> result;
            result.page = page;
            result.items = libraryItems;
            result.totalCount = std::int64_t(libraryItems.size());
            // Each page number gets the same items. With `libraryHasNext` set, page 2 also reports
            // a next page, so a test that wants the list to end clears the flag first.
            result.totalPages = libraryHasNext ? 2 : 1;
            result.hasNextPage = libraryHasNext;
            co_return result;
        };
        api.image = [](std::int64_t id) -> Async<std::optional<ProfileSourcePhoto>> {
            co_return ProfileSourcePhoto{id, "http://127.0.0.1:9/photo.jpg", 0, {}};
        };
        // Ignores the address, so the one from `image` is never contacted.
        api.download = [this](std::string) -> Async<ProfileDownload> {
            co_return ProfileDownload{photoJPEG, "image/jpeg"};
        };
        api.upload = [this](ProfileImageKind kind, std::string jpeg) -> Async<std::optional<std::string>> {
            // The local copy keeps the signal alive during the wait, even if the test resets
            // `uploadGate` meanwhile.
            if (auto gate = uploadGate) {
                co_await gate->wait();
            }
            // Checked after the gate, so a test can decide the outcome while the upload is held. A
            // refused upload is not added to `uploads`.
            if (uploadFailure) {
                throw UploadErrorText("Unable to upload the image. Please try again.");
            }
            uploads.push_back(std::move(jpeg));
            co_return "https://cdn.example/" + std::string(rawValue(kind)) + ".jpg";
        };
        service = ProfileService::make(std::move(account), std::move(api), loop);
    }
    void TearDown() override {
        settle();
        Appearance::setSystem(AppearanceName::light);
        Appearance::setApplication(std::nullopt);
    }

    void settle() { settleLoopAndQt(loop); }
    // Until the condition holds, letting the worker pool answer.
    bool settleUntil(const std::function<bool()>& done) { return settleLoopAndQtUntil(loop, done); }
    void shoot(QWidget* widget, const std::string& name) {
        shootInBothAppearances(widget, QStringLiteral(KORVANE_TEST_BINARY_DIR "/shots"), name,
                               [this] { settle(); });
    }
};

} // namespace korvane::testing
