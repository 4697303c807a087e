#include "Concurrency/GuiThread.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/Task.h"
#include "Concurrency/TestLoop.h"
#include "Concurrency/TurnSignal.h"
#include "Imaging/ImageFile.h"
#include "KorvaneApp/Profile/ProfileModels.h"
#include "KorvaneApp/Profile/ProfilePickerModels.h"
#include "KorvaneApp/Profile/ProfileTesting.h"
#include "KorvaneApp/SignIn/UploadErrorText.h"
#include "testing/FileContents.h"
#include "testing/HostilePictures.h"
#include "testing/MediaFixtures.h"
#include "testing/TemporaryDirectory.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

PhotoSummary photo(std::int64_t id) {
    PhotoSummary made;
    made.id = id;
    made.filename = "IMG_" + std::to_string(id) + ".jpg";
    return made;
}

struct ModelsTest : ::testing::Test {
    TestLoop loop;
    ScopedMainExecutor main{loop};
    ManualClock clock{loop.settler()};
    // The picker's policy: stale after 30 s, one retry a second later.
    QueryPolicy policy{30s, 1, 1s};
    std::vector<std::pair<std::int64_t, std::optional<std::string>>> loads;
    std::map<std::string, std::vector<PhotoSummary>> answers;
    bool failing = false;

    std::shared_ptr<ProfileLibraryModel> library() {
        return ProfileLibraryModel::make(
            policy, 300ms,
            [this](std::int64_t page, std::optional<std::string> search) -> Async<PageResult<PhotoSummary>> {
                loads.emplace_back(page, search);
                if (failing) {
                    throw UploadErrorText("The library did not load");
                }
                PageResult<PhotoSummary> result;
                result.page = page;
                result.items = answers[search.value_or("")];
                result.totalCount = std::int64_t(result.items.size());
                result.totalPages = 1;
                co_return result;
            },
            clock);
    }
};

TEST_F(ModelsTest, ASecondCharacterWithinTheDelaySearchesOnce) {
    auto model = library();
    EXPECT_TRUE(loads.empty()); // the unfiltered query is made, not fetched
    model->search("s");
    clock.advance(200ms);
    model->search("su");
    clock.advance(200ms);
    EXPECT_TRUE(loads.empty());
    clock.advance(100ms);
    loop.runUntilIdle();
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].second, "su");
    EXPECT_EQ(model->applied(), "su");

    // Back to one character: the unfiltered query, fetched now for the first time; back to "su"
    // again: its pages show at once, still fresh, without a request.
    model->search("s");
    clock.advance(300ms);
    loop.runUntilIdle();
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[1].second, std::nullopt);
    model->search("su");
    clock.advance(300ms);
    loop.runUntilIdle();
    EXPECT_EQ(loads.size(), 2u);
    EXPECT_TRUE(model->query()->pages().has_value());
}

TEST_F(ModelsTest, SearchesAreTrimmedAndLimitedInUTF16CodeUnits) {
    std::string twoHundredAccents;
    for (int i = 0; i < 200; ++i) {
        twoHundredAccents += "é";
    }
    struct Case {
        std::string typed;
        std::optional<std::string> sent;
        std::optional<std::string> error;
    };
    const std::vector<Case> cases{
        {std::string(201, 'x'), std::nullopt, "The search is too long"},
        {twoHundredAccents, twoHundredAccents, std::nullopt},
        {"  " + std::string(200, 'x') + "\n", std::string(200, 'x'), std::nullopt},
        {"  ", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.substr(0, 12));
        loads.clear();
        auto model = library();
        model->search(c.typed);
        clock.advance(300ms);
        clock.advance(1s); // the policy's one retry
        loop.runUntilIdle();
        EXPECT_EQ(model->applied(), c.typed);
        if (c.error) {
            EXPECT_TRUE(loads.empty());
            EXPECT_EQ(model->query()->status(), QueryStatus::error);
            EXPECT_EQ(model->query()->errorMessage(), c.error);
        } else {
            ASSERT_EQ(loads.size(), 1u);
            EXPECT_EQ(loads[0].second, c.sent);
            EXPECT_EQ(model->query()->status(), QueryStatus::success);
        }
    }
}

TEST_F(ModelsTest, TheEmptyTextSaysWhetherASearchFoundNothingOrTheLibraryIsEmpty) {
    auto model = library();
    EXPECT_EQ(model->emptyMessage(), std::nullopt); // nothing loaded yet
    loop.run(model->query()->refetch());
    EXPECT_EQ(model->emptyMessage(), "Your library is empty. Upload an image from your computer.");
    model->search("  "); // a key of its own, searching the unfiltered library
    clock.advance(300ms);
    loop.runUntilIdle();
    EXPECT_EQ(model->emptyMessage(), "No matching photos.");
    answers[""] = {photo(1)};
    loop.run(model->query()->refetch());
    EXPECT_EQ(model->emptyMessage(), std::nullopt);
}

TEST_F(ModelsTest, ClosingThePickerWhileASearchWaitsAppliesNothing) {
    auto model = library();
    model->search("sunset");
    model.reset();
    clock.advance(1s);
    loop.runUntilIdle();
    EXPECT_TRUE(loads.empty());
}

// A load that failed waits to try again, holding its query meanwhile: a picker closed then lets
// the query go and loads nothing more.
TEST_F(ModelsTest, ClosingThePickerWhileALoadWaitsToRetryLetsTheQueryGo) {
    failing = true;
    auto model = library();
    (void)model->query()->refetch();
    loop.runUntilIdle();
    ASSERT_EQ(loads.size(), 1u);
    const std::weak_ptr<ProfileLibraryModel::Query> query = model->query();
    model.reset();
    loop.runUntilIdle();
    EXPECT_TRUE(query.expired());
    clock.advance(1s);
    loop.runUntilIdle();
    EXPECT_EQ(loads.size(), 1u);
}

struct PickerTest : ModelsTest {
    std::map<std::int64_t, std::shared_ptr<TurnSignal>> ready;
    std::map<std::int64_t, bool> fails;
    std::shared_ptr<TurnSignal> serverAnswers = std::make_shared<TurnSignal>();
    std::vector<std::size_t> uploaded;

    std::shared_ptr<ProfileImagePickerModel> picker() {
        return ProfileImagePickerModel::make(
            ProfileImageKind::avatar, "7", library(),
            [this](std::int64_t id) -> Async<Bitmap> {
                auto gate = ready[id] = std::make_shared<TurnSignal>();
                const bool failing = fails[id];
                co_await gate->wait();
                if (failing) {
                    throw UploadErrorText("This photo is unavailable");
                }
                co_return korvane::testing::testPicture(int(id), 10);
            },
            [this](std::string jpeg) -> Async<void> {
                auto gate = serverAnswers;
                co_await gate->wait();
                uploaded.push_back(jpeg.size());
            });
    }
};

TEST_F(PickerTest, ChoosingBBeforeAIsReadyShowsBOnly) {
    for (bool aFails : {false, true}) {
        SCOPED_TRACE(aFails);
        fails[40] = aFails;
        auto model = picker();
        auto a = model->choosePhoto(40);
        auto b = model->choosePhoto(20);
        loop.runUntilIdle();
        EXPECT_TRUE(model->preparing());
        ready[20]->open();
        loop.run(b);
        ASSERT_TRUE(model->source());
        EXPECT_EQ(model->source()->image()->width, 20);
        EXPECT_FALSE(model->preparing());
        ready[40]->open();
        loop.run(a);
        EXPECT_EQ(model->source()->image()->width, 20);
        EXPECT_EQ(model->error(), "");
    }
}

// The picker let go of while the photo chosen is prepared: the choice ends as called off when
// the picture comes, and none of the picker's code runs after it (AddressSanitizer would say).
TEST_F(PickerTest, ThePickerLetGoOfWhileAPhotoIsPreparedCallsTheChoiceOff) {
    auto model = picker();
    std::weak_ptr<ProfileImagePickerModel> gone = model;
    auto choice = model->choosePhoto(20);
    loop.runUntilIdle();
    ASSERT_TRUE(model->preparing());
    model.reset();
    EXPECT_TRUE(gone.expired());
    ready[20]->open();
    EXPECT_THROW(loop.run(choice), CancellationError);
    loop.runUntilIdle();
}

TEST_F(PickerTest, APhotoFailingShowsItsTextAndLeavesTheSourceAlone) {
    auto model = picker();
    model->chooseFile("/photos/a.png", "public.png", 10);
    fails[30] = true;
    auto failing = model->choosePhoto(30);
    loop.runUntilIdle();
    ready[30]->open();
    loop.run(failing);
    EXPECT_EQ(model->error(), "This photo is unavailable");
    EXPECT_EQ(model->source()->path(), "/photos/a.png");
    EXPECT_FALSE(model->preparing());
}

TEST_F(PickerTest, APhotoArrivingAfterCloseIsNotShown) {
    auto model = picker();
    auto choice = model->choosePhoto(30);
    loop.runUntilIdle();
    model->setClosed(true);
    ready[30]->open();
    loop.run(choice);
    EXPECT_FALSE(model->source());
}

TEST_F(PickerTest, AFileChosenWhileAPhotoPreparesWinsAndRefusedFilesKeepTheSource) {
    auto model = picker();
    auto choice = model->choosePhoto(30);
    loop.runUntilIdle();
    model->chooseFile("/photos/a.jpg", "public.jpeg", 1000);
    EXPECT_FALSE(model->preparing());
    ready[30]->open();
    loop.run(choice);
    ASSERT_TRUE(model->source());
    EXPECT_EQ(model->source()->kind(), ProfilePickerSource::Kind::file);
    const auto chosen = *model->source();

    const std::vector<std::tuple<std::optional<std::string>, std::optional<std::uint64_t>, std::string>>
        refused{
            {"com.compuserve.gif", 10, "Choose a JPEG, PNG, or WebP image"},
            {std::nullopt, 10, "Choose a JPEG, PNG, or WebP image"},
            {"org.webmproject.webp", 104'857'601, "Choose an image smaller than 100 MB"},
        };
    for (const auto& [type, size, text] : refused) {
        model->chooseFile("/photos/b", type, size);
        EXPECT_EQ(model->error(), text);
        EXPECT_EQ(model->source(), chosen);
    }
    // The same file chosen again is a new source.
    model->chooseFile("/photos/a.jpg", "public.jpeg", 104'857'600);
    EXPECT_EQ(model->error(), "");
    EXPECT_NE(model->source(), chosen);
}

TEST_F(PickerTest, OneUploadAtATimeAndOnlyForTheCurrentChoice) {
    auto model = picker();
    model->chooseFile("/photos/a.jpg", "public.jpeg", 1000);
    auto first = spawn(loop, [model] { return model->uploadCrop("first"); });
    loop.runUntilIdle();
    EXPECT_TRUE(model->busy());
    EXPECT_FALSE(loop.run(model->uploadCrop("second")));
    serverAnswers->open();
    EXPECT_TRUE(loop.run(first));
    EXPECT_EQ(uploaded, std::vector<std::size_t>{5});
    EXPECT_FALSE(model->busy());

    // Another image chosen while the upload runs: it finishes, but not for this choice.
    serverAnswers = std::make_shared<TurnSignal>();
    auto superseded = spawn(loop, [model] { return model->uploadCrop("third"); });
    loop.runUntilIdle();
    model->chooseFile("/photos/b.jpg", "public.jpeg", 1000);
    serverAnswers->open();
    EXPECT_FALSE(loop.run(superseded));

    model->setClosed(true);
    EXPECT_FALSE(loop.run(model->uploadCrop("fourth")));
    EXPECT_EQ(uploaded.size(), 2u);
}

struct CropTest : ModelsTest {
    std::vector<std::string> saved;
    std::shared_ptr<TurnSignal> saving;
    std::optional<std::string> saveFailure;

    std::shared_ptr<CropEditorModel> editor(ProfilePickerSource source,
                                            ProfileImageKind kind = ProfileImageKind::avatar) {
        return CropEditorModel::make(kind, std::move(source), [this](std::string jpeg) -> Async<void> {
            if (auto gate = saving) {
                co_await gate->wait();
            }
            if (saveFailure) {
                throw UploadErrorText(*saveFailure);
            }
            saved.push_back(std::move(jpeg));
        });
    }
    std::shared_ptr<CropEditorModel> prepared(Bitmap image) {
        auto model = editor(ProfilePickerSource::ofImage(std::move(image)));
        loop.run(model->prepare());
        return model;
    }
};

TEST_F(CropTest, ADragMovesTheCropSoThePictureFollows) {
    // A 400 × 300 avatar crops 300 pixels; shown 400 points wide, a point is 0.75 pixels, and the
    // free width is 100 pixels: 100 points to the right move x by 0.75 to the left.
    auto model = prepared(korvane::testing::testPicture(400, 300));
    EXPECT_FALSE(model->preparing());
    model->drag({0.5, 0.5, 1}, 100, 0, 400);
    EXPECT_EQ(model->position(), (CropPosition{0, 0.5, 1}));
    model->drag({0.5, 0.5, 1}, -20, 50, 400);
    EXPECT_DOUBLE_EQ(model->position().x, 0.65);
    EXPECT_DOUBLE_EQ(model->position().y, 0.0); // no free height at zoom 1: any move reaches the edge
    model->drag({0.2, 0.5, 2}, 0, 0, 0);
    EXPECT_EQ(model->position(), (CropPosition{0.2, 0.5, 2}));
}

TEST_F(CropTest, SlidersAreRoundedToHundredthsAndKeptInRange) {
    auto model = prepared(korvane::testing::testPicture(40, 30));
    const std::vector<std::tuple<CropAxis, double, CropPosition>> cases{
        {CropAxis::zoom, 0.333, {0.5, 0.5, 1.0}},     {CropAxis::zoom, 2.346, {0.5, 0.5, 2.35}},
        {CropAxis::zoom, 7.0, {0.5, 0.5, 5.0}},       {CropAxis::horizontal, 1.2, {1.0, 0.5, 5.0}},
        {CropAxis::vertical, 0.004, {1.0, 0.0, 5.0}}, {CropAxis::vertical, 0.125, {1.0, 0.13, 5.0}},
    };
    for (const auto& [axis, value, expected] : cases) {
        model->setValue(value, axis);
        EXPECT_DOUBLE_EQ(model->position().x, expected.x) << value;
        EXPECT_DOUBLE_EQ(model->position().y, expected.y) << value;
        EXPECT_DOUBLE_EQ(model->position().zoom, expected.zoom) << value;
    }
    model->setBusy(true);
    model->setValue(3, CropAxis::zoom);
    model->drag({0.5, 0.5, 1}, 10, 0, 40);
    EXPECT_EQ(model->rotate(), std::nullopt);
    EXPECT_DOUBLE_EQ(model->position().zoom, 5.0);
}

TEST_F(CropTest, FourTurnsComeBackUprightEachCentredAndTheFileIsReadOnce) {
    korvane::testing::TemporaryDirectory folder;
    const std::string path = folder.path() + "/wide.jpg";
    korvane::testing::writeText(path, *ImageFile::jpegData(korvane::testing::testPicture(60, 20)));
    auto model = editor(ProfilePickerSource::ofFile(path), ProfileImageKind::banner);
    loop.run(model->prepare());
    ASSERT_TRUE(model->working());
    EXPECT_EQ(model->working()->full.width, 60);
    const Bitmap first = model->working()->full;
    // Turning again works from the picture read before, not from the file: each turn from the
    // picture in the editor, whose pixels are exactly the same turn of the first.
    std::filesystem::remove(path);
    for (int turn = 1; turn <= 4; ++turn) {
        model->setValue(2, CropAxis::zoom);
        auto preparing = model->rotate();
        ASSERT_TRUE(preparing);
        EXPECT_TRUE(model->preparing());
        EXPECT_EQ(model->position(), CropPosition{});
        EXPECT_EQ(model->saveCrop(), std::nullopt); // nothing is saved while preparing
        loop.run(*preparing);
        EXPECT_EQ(model->rotation(), (turn * 90) % 360);
        EXPECT_EQ(model->working()->full.width, turn % 2 ? 20 : 60) << turn;
        EXPECT_EQ(model->working()->full, ProfileImaging::upright(first, turn * 90)) << turn;
        EXPECT_EQ(model->error(), "");
    }
    model->setValue(0.2, CropAxis::horizontal);
    EXPECT_EQ(model->reset(), std::nullopt); // no turn to undo: nothing to prepare
    EXPECT_EQ(model->position(), CropPosition{});
    // A reset from a turn comes back to the first picture itself.
    for (int turn = 1; turn <= 3; ++turn) {
        auto preparing = model->rotate();
        ASSERT_TRUE(preparing);
        loop.run(*preparing);
    }
    auto undone = model->reset();
    ASSERT_TRUE(undone);
    loop.run(*undone);
    EXPECT_EQ(model->rotation(), 0);
    EXPECT_EQ(model->working()->full, first);
}

TEST_F(CropTest, AnUnreadableFileShowsWhyInTheEditor) {
    korvane::testing::TemporaryDirectory folder;
    const std::string path = folder.path() + "/broken.png";
    korvane::testing::writeText(path, "\x89PNG\r\n\x1a\nnot really");
    auto model = editor(ProfilePickerSource::ofFile(path));
    loop.run(model->prepare());
    EXPECT_EQ(model->error(), "Error: This image could not be decoded");
    EXPECT_FALSE(model->working());
    EXPECT_FALSE(model->preparing());
}

TEST_F(CropTest, AFileTooLargeToEditShowsWhyInTheEditor) {
    korvane::testing::TemporaryDirectory folder;
    const std::string path = folder.path() + "/huge.png";
    korvane::testing::writeText(path, korvane::testing::pngClaimingAHugeSize());
    auto model = editor(ProfilePickerSource::ofFile(path));
    loop.run(model->prepare());
    EXPECT_EQ(model->error(), "Error: This image is too large to edit");
    EXPECT_FALSE(model->working());
    EXPECT_EQ(model->saveCrop(), std::nullopt);
    EXPECT_TRUE(saved.empty());
}

TEST_F(CropTest, OneSaveAtATimeAndAFailedSaveCanBeTriedAgain) {
    auto model = prepared(korvane::testing::testPicture(400, 300));
    saving = std::make_shared<TurnSignal>();
    auto first = model->saveCrop();
    ASSERT_TRUE(first);
    EXPECT_TRUE(model->exporting());
    EXPECT_EQ(model->saveCrop(), std::nullopt);
    loop.runUntil([&] { return saving.use_count() > 1 || first->isFinished(); });
    EXPECT_EQ(model->saveCrop(), std::nullopt);
    saving->open();
    loop.run(*first);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(ProfileImaging::validateExport(saved[0], ProfileImageKind::avatar), (std::pair{300, 300}));
    EXPECT_FALSE(model->exporting());

    saving.reset();
    saveFailure = "Unable to upload the image. Please try again.";
    auto failing = model->saveCrop();
    ASSERT_TRUE(failing);
    loop.run(*failing);
    EXPECT_EQ(model->error(), "Unable to upload the image. Please try again.");
    saveFailure.reset();
    auto again = model->saveCrop();
    ASSERT_TRUE(again);
    loop.run(*again);
    EXPECT_EQ(saved.size(), 2u);
    EXPECT_EQ(model->error(), "");
}

} // namespace

namespace {

struct ProfileModelTest : ModelsTest {
    std::optional<SignedInUser> user;
    int loadsOfProfile = 0;

    std::shared_ptr<ProfileModel> model() {
        SignedInUser signedIn;
        signedIn.id = "7";
        user = signedIn;
        ProfileAccount account{
            .user = [this] { return user; },
            .generation = [] { return std::int64_t{1}; },
            .updateUser = [this](SignedInUser given, std::int64_t) { user = given; },
        };
        ProfileAPI api;
        api.currentUser = [this]() -> Async<SignedInUser> {
            ++loadsOfProfile;
            co_return *user;
        };
        api.banner = [](std::string) -> Async<std::optional<ProfileBanner>> { co_return std::nullopt; };
        return ProfileModel::make(ProfileService::make(std::move(account), std::move(api), loop), clock);
    }
};

TEST_F(ProfileModelTest, AnAccountChangeForgetsTheProfileAndLoadsAgainOnlyWhileShown) {
    auto profile = model();
    loop.run(profile->query()->refetch());
    ASSERT_TRUE(profile->query()->data());
    profile->accountChanged();
    loop.runUntilIdle();
    EXPECT_FALSE(profile->query()->data());
    EXPECT_EQ(loadsOfProfile, 1);
    profile->setActive(true);
    profile->accountChanged();
    loop.runUntilIdle();
    EXPECT_TRUE(profile->query()->data());
    EXPECT_EQ(loadsOfProfile, 2);

    // After the runtime's shut-down every load is refused.
    profile->service()->dispose();
    profile->query()->reset();
    auto refused = profile->query()->refetch();
    loop.runUntilIdle();
    clock.advance(1s); // the one retry
    loop.run(refused);
    EXPECT_EQ(profile->query()->errorMessage(), "Sign in to edit your profile");
    EXPECT_EQ(loadsOfProfile, 2);
}

} // namespace
