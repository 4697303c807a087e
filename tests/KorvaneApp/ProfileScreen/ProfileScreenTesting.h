#pragma once

#include "Concurrency/MainActor.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "Concurrency/TurnSignal.h"
#include "Imaging/ImageFile.h"
#include "KorvaneApp/Kit/ApplicationPalette.h"
#include "KorvaneApp/Kit/Brand.h"
#include "KorvaneApp/Kit/KitTesting.h"
#include "KorvaneApp/Profile/ProfileService.h"
#include "KorvaneApp/SignIn/UploadErrorText.h"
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

// A picture of `width` × `height`: a warm left half, a cool right half and a light band across
// its middle, so a crop shows where it sits.
inline Bitmap testPicture(int width, int height) {
    Bitmap image;
    image.width = width;
    image.height = height;
    image.layout = Bitmap::Layout::rgb;
    image.pixels.resize(std::size_t(width) * std::size_t(height) * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            auto* p = &image.pixels[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
            const bool band = std::abs(y - height / 2) < height / 10;
            p[0] = band ? 240 : x < width / 2 ? 214 : 40;
            p[1] = band ? 230 : x < width / 2 ? 120 : 110;
            p[2] = band ? 200 : x < width / 2 ? 60 : 200;
        }
    return image;
}

inline PhotoSummary libraryPhoto(std::int64_t id) {
    PhotoSummary photo;
    photo.id = id;
    photo.filename = "IMG_" + std::to_string(1000 + id) + ".jpg";
    return photo;
}

// The main actor on a test loop, a manual clock, and a profile service of the signed-in user
// "7" whose server answers are the test's: library pages, photo bytes and uploads.
struct ProfileScreenTest : ::testing::Test {
    TestLoop loop;
    ScopedMainExecutor main{loop};
    ManualClock clock{loop.settler()};
    std::optional<MacUser> user;
    std::int64_t generation = 1;
    std::vector<PhotoSummary> libraryItems;
    bool libraryHasNext = false;
    std::vector<std::optional<std::string>> searches;
    std::string photoJPEG;
    std::vector<std::string> uploads;
    // When set, uploads wait for it; with `uploadFailure` the server refuses them.
    std::shared_ptr<TurnSignal> uploadGate;
    bool uploadFailure = false;
    std::shared_ptr<ProfileService> service;

    void SetUp() override {
        Brand::registerFonts(brandFontsFolder());
        Appearance::setSystem(AppearanceName::aqua);
        Appearance::setApplication(std::nullopt);
        Announcements::clearRecorded();
        MacUser signedIn;
        signedIn.id = "7";
        signedIn.name = "Ada";
        signedIn.email = "ada@example.com";
        user = signedIn;
        photoJPEG = *ImageFile::jpegData(testPicture(1200, 800));
        ProfileAccount account{
            .user = [this] { return user; },
            .generation = [this] { return generation; },
            .updateUser = [this](MacUser given, std::int64_t) { user = given; },
        };
        ProfileAPI api;
        api.currentUser = [this]() -> Async<MacUser> { co_return *user; };
        api.banner = [](std::string) -> Async<std::optional<ProfileBanner>> { co_return std::nullopt; };
        api.library = [this](std::int64_t page, std::int64_t,
                             std::optional<std::string> search) -> Async<PageResult<PhotoSummary>> {
            searches.push_back(search);
            PageResult<PhotoSummary> result;
            result.page = page;
            result.items = libraryItems;
            result.totalCount = std::int64_t(libraryItems.size());
            result.totalPages = libraryHasNext ? 2 : 1;
            result.hasNextPage = libraryHasNext;
            co_return result;
        };
        api.image = [](std::int64_t id) -> Async<std::optional<ProfileSourcePhoto>> {
            co_return ProfileSourcePhoto{id, "http://127.0.0.1:9/photo.jpg", 0, {}};
        };
        api.download = [this](std::string) -> Async<ProfileDownload> {
            co_return ProfileDownload{photoJPEG, "image/jpeg"};
        };
        api.upload = [this](ProfileImageKind kind, std::string jpeg) -> Async<std::optional<std::string>> {
            if (auto gate = uploadGate)
                co_await gate->wait();
            if (uploadFailure)
                throw UploadErrorText("Unable to upload the image. Please try again.");
            uploads.push_back(std::move(jpeg));
            co_return "https://cdn.example/" + std::string(rawValue(kind)) + ".jpg";
        };
        service = ProfileService::make(std::move(account), std::move(api), loop);
    }
    void TearDown() override {
        settle();
        Appearance::setSystem(AppearanceName::aqua);
        Appearance::setApplication(std::nullopt);
    }

    void settle() {
        for (int i = 0; i < 5; ++i) {
            loop.runUntilIdle();
            QCoreApplication::sendPostedEvents();
            QApplication::processEvents();
        }
    }
    // Until the condition holds, letting the worker pool answer.
    bool settleUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 1000 && !done(); ++i) {
            settle();
            if (!done())
                loop.runUntil(done, std::chrono::milliseconds(5));
        }
        settle();
        return done();
    }
    void shoot(QWidget* widget, const std::string& name) {
        QDir out(QStringLiteral(KORVANE_TEST_BINARY_DIR "/shots"));
        out.mkpath(".");
        for (auto [appearance, suffix] :
             {std::pair{AppearanceName::aqua, "light"}, std::pair{AppearanceName::darkAqua, "dark"}}) {
            Appearance::set(widget, appearance);
            widget->setPalette(applicationPalette(appearance));
            settle();
            ASSERT_TRUE(widget->grab().toImage().save(
                out.filePath(QString::fromStdString(name + "-" + suffix + ".png"))));
        }
        Appearance::set(widget, std::nullopt);
        widget->setPalette(QPalette());
    }
};

} // namespace korvane::testing
