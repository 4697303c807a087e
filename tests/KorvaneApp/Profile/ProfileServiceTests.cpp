#include "Concurrency/Task.h"
#include "Concurrency/TestLoop.h"
#include "Concurrency/TurnSignal.h"
#include "KorvaneApp/Profile/ProfileService.h"
#include "KorvaneApp/SignIn/UploadErrorText.h"
#include "testing/ChildProcess.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

SignedInUser userNamed(std::string id) {
    SignedInUser user;
    user.id = std::move(id);
    user.name = "Ada";
    user.email = "ada@example.com";
    return user;
}

// The sign-in service as a test drives it: who is signed in, the session's generation and what
// was handed back.
struct FakeAccount {
    std::optional<SignedInUser> user = userNamed("7");
    std::int64_t generation = 1;
    std::vector<SignedInUser> adopted;

    ProfileAccount account() {
        return ProfileAccount{
            .user = [this] { return user; },
            .generation = [this] { return generation; },
            .updateUser =
                [this](SignedInUser given, std::int64_t at) {
                    if (at == generation && user && user->id == given.id) {
                        adopted.push_back(given);
                        user = given;
                    }
                },
        };
    }
};

// A JPEG of the avatar's shape, made with libvips.
std::string avatarJPEG(const std::string& folder) {
    const std::string path = folder + "/square.jpg";
    auto made = korvane::testing::runCommand({"vips", "black", path, "64", "64", "--bands", "3"});
    EXPECT_EQ(made.exitCode, 0) << made.output;
    return korvane::testing::readText(path);
}

struct ProfileServiceTest : ::testing::Test {
    TestLoop loop;
    FakeAccount signedIn;
    ProfileAPI api;
    std::shared_ptr<TurnSignal> serverAnswers = std::make_shared<TurnSignal>();
    bool holdAnswers = false;

    void SetUp() override {
        api.currentUser = [this]() -> Async<SignedInUser> {
            if (holdAnswers) {
                auto gate = serverAnswers;
                co_await gate->wait();
            }
            SignedInUser fetched = userNamed("7");
            fetched.name = "Ada from the server";
            co_return fetched;
        };
        api.banner = [](std::string) -> Async<std::optional<ProfileBanner>> {
            co_return ProfileBanner{7, "", "https://cdn.example/banner.jpg"};
        };
    }

    std::shared_ptr<ProfileService> service() { return ProfileService::make(signedIn.account(), api, loop); }

    template <class T> std::string failureOf(Task<T> task) {
        try {
            loop.run(task);
        } catch (const UploadErrorText& error) {
            return error.what();
        }
        return "(no failure)";
    }
};

TEST_F(ProfileServiceTest, ALoadHandsTheUserWithItsBannerToTheSignInService) {
    auto profile = service();
    SignedInUser loaded = loop.run(profile->loadProfile());
    EXPECT_EQ(loaded.name, "Ada from the server");
    EXPECT_EQ(loaded.banner, "https://cdn.example/banner.jpg");
    ASSERT_EQ(signedIn.adopted.size(), 1u);
    EXPECT_EQ(signedIn.adopted[0], loaded);
    EXPECT_EQ(profile->revision(), 1);
}

TEST_F(ProfileServiceTest, AnAccountChangeWhileALoadWaitsFailsItAndHandsNothingOver) {
    const std::vector<std::function<void(FakeAccount&)>> changes{
        [](FakeAccount& a) { a.user.reset(); },
        [](FakeAccount& a) {
            a.user = userNamed("8");
            ++a.generation;
        },
        [](FakeAccount& a) { ++a.generation; },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        signedIn = FakeAccount{};
        serverAnswers = std::make_shared<TurnSignal>();
        holdAnswers = true;
        auto profile = service();
        auto load = spawn(loop, [profile] { return profile->loadProfile(); });
        loop.runUntilIdle();
        changes[i](signedIn);
        serverAnswers->open();
        EXPECT_EQ(failureOf(load), "The account changed. Please reopen Profile.");
        EXPECT_TRUE(signedIn.adopted.empty());
    }
}

TEST_F(ProfileServiceTest, ALoadFinishingAfterAnUploadBeganReturnsTheCurrentUser) {
    korvane::testing::TemporaryDirectory folder;
    const std::string jpeg = avatarJPEG(folder.path());
    TurnSignal uploaded;
    api.upload = [&](ProfileImageKind, std::string) -> Async<std::optional<std::string>> {
        co_await uploaded.wait();
        co_return "https://cdn.example/new-avatar.jpg";
    };
    holdAnswers = true;
    auto profile = service();
    auto load = spawn(loop, [profile] { return profile->loadProfile(); });
    loop.runUntilIdle();
    auto upload =
        spawn(loop, [profile, jpeg] { return profile->upload(ProfileImageKind::avatar, "7", jpeg); });
    loop.runUntilIdle();
    EXPECT_TRUE(profile->uploading());
    // A second upload meanwhile is refused at once and leaves the first alone.
    EXPECT_EQ(failureOf(spawn(
                  loop, [profile, jpeg] { return profile->upload(ProfileImageKind::avatar, "7", jpeg); })),
              "A profile image is already uploading");
    signedIn.user->name = "Ada as signed in";
    serverAnswers->open();
    SignedInUser fromLoad = loop.run(load);
    EXPECT_EQ(fromLoad.name, "Ada as signed in");
    EXPECT_TRUE(signedIn.adopted.empty());
    holdAnswers = false;
    uploaded.open();
    SignedInUser fromUpload = loop.run(upload);
    EXPECT_EQ(fromUpload.avatar, "https://cdn.example/new-avatar.jpg");
    EXPECT_EQ(fromUpload.name, "Ada as signed in");
    EXPECT_FALSE(profile->uploading());
    // The refresh after the upload runs on its own and adopts the server's user.
    loop.runUntil([&] { return signedIn.adopted.size() == 2; });
    EXPECT_EQ(signedIn.adopted.back().name, "Ada from the server");
}

TEST_F(ProfileServiceTest, AnUploadIsCheckedBeforeAnythingIsSent) {
    korvane::testing::TemporaryDirectory folder;
    const std::string jpeg = avatarJPEG(folder.path());
    int sent = 0;
    api.upload = [&](ProfileImageKind, std::string) -> Async<std::optional<std::string>> {
        ++sent;
        co_return std::nullopt;
    };
    auto profile = service();
    auto upload = [&](ProfileImageKind kind, std::string account, std::string bytes) {
        return failureOf(spawn(loop, [=] { return profile->upload(kind, account, bytes); }));
    };
    EXPECT_EQ(upload(ProfileImageKind::avatar, "7", std::string(20 * 1024 * 1024 + 1, '\xFF')),
              "The image must be smaller than 20 MB");
    EXPECT_EQ(upload(ProfileImageKind::avatar, "7", ""), "The image must be smaller than 20 MB");
    EXPECT_EQ(upload(ProfileImageKind::avatar, "8", jpeg), "The account changed. Please reopen Profile.");
    EXPECT_EQ(upload(ProfileImageKind::banner, "7", jpeg), "The crop dimensions are invalid");
    EXPECT_EQ(sent, 0);
    // An answer without a URL.
    EXPECT_EQ(upload(ProfileImageKind::avatar, "7", jpeg), "The server returned an invalid profile image");
    EXPECT_EQ(sent, 1);
    EXPECT_FALSE(profile->uploading());
    profile->dispose();
    EXPECT_EQ(upload(ProfileImageKind::avatar, "7", jpeg), "Sign in to edit your profile");
}

// The source photo: which address is fetched, and what of the answer is taken.
struct SourceCase {
    const char* name;
    std::vector<ProfileSourcePhoto::Edit> edits;
    std::string photoURL = "https://cdn.example/photo.jpg";
    std::optional<std::string> contentType = "image/jpeg";
    std::size_t size = 10;
    std::string failure{};
    std::string fetched{};
    int rotation = 0;
};

TEST_F(ProfileServiceTest, TheSourceIsTheNewestEditCheckedForAddressTypeAndSize) {
    const std::size_t limit = 104'857'600;
    const std::vector<SourceCase> cases{
        {.name = "no edit keeps the photo's turn",
         .fetched = "https://cdn.example/photo.jpg",
         .rotation = 90},
        {.name = "newest edit, first of equals",
         .edits = {{"https://cdn.example/old.jpg", 1},
                   {"https://cdn.example/a.jpg", 5},
                   {"https://cdn.example/b.jpg", 5}},
         .fetched = "https://cdn.example/a.jpg"},
        {.name = "an empty edit address falls back to the photo, unturned",
         .edits = {{"", 3}},
         .fetched = "https://cdn.example/photo.jpg"},
        {.name = "user information",
         .photoURL = "https://ann:secret@cdn.example/p.jpg",
         .failure = "Unsupported photo source"},
        {.name = "user name alone",
         .photoURL = "https://ann@cdn.example/p.jpg",
         .failure = "Unsupported photo source"},
        {.name = "another scheme",
         .photoURL = "ftp://cdn.example/p.jpg",
         .failure = "Unsupported photo source"},
        {.name = "no URL", .photoURL = "not a url", .failure = "Unsupported photo source"},
        {.name = "a GIF", .contentType = "image/gif", .failure = "Choose a JPEG, PNG, or WebP photo"},
        {.name = "capitals", .contentType = "IMAGE/JPEG", .failure = "Choose a JPEG, PNG, or WebP photo"},
        {.name = "a leading blank",
         .contentType = " image/jpeg",
         .failure = "Choose a JPEG, PNG, or WebP photo"},
        {.name = "no type", .contentType = std::nullopt, .failure = "Choose a JPEG, PNG, or WebP photo"},
        {.name = "a parameter",
         .contentType = "image/jpeg; charset=x",
         .fetched = "https://cdn.example/photo.jpg",
         .rotation = 90},
        {.name = "empty", .size = 0, .failure = "The source photo must be smaller than 100 MB"},
        {.name = "one byte too many",
         .size = limit + 1,
         .failure = "The source photo must be smaller than 100 MB"},
        {.name = "exactly the limit",
         .size = limit,
         .fetched = "https://cdn.example/photo.jpg",
         .rotation = 90},
    };
    for (const SourceCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> fetched;
        api.image = [&](std::int64_t id) -> Async<std::optional<ProfileSourcePhoto>> {
            co_return ProfileSourcePhoto{id, c.photoURL, 90, c.edits};
        };
        api.download = [&](std::string url) -> Async<ProfileDownload> {
            fetched.push_back(url);
            co_return ProfileDownload{std::string(c.size, 'x'), c.contentType};
        };
        auto profile = service();
        auto source = spawn(loop, [profile] { return profile->source(42); });
        if (!c.failure.empty()) {
            EXPECT_EQ(failureOf(source), c.failure);
            if (c.failure == "Unsupported photo source") {
                EXPECT_TRUE(fetched.empty());
            }
            continue;
        }
        ProfileSource got = loop.run(source);
        EXPECT_EQ(fetched, std::vector<std::string>{c.fetched});
        EXPECT_EQ(got.mimeType, "image/jpeg");
        EXPECT_EQ(got.rotation, c.rotation);
        EXPECT_EQ(got.bytes.size(), c.size);
    }
}

TEST_F(ProfileServiceTest, AMissingPhotoIsUnavailable) {
    api.image = [](std::int64_t) -> Async<std::optional<ProfileSourcePhoto>> { co_return std::nullopt; };
    auto profile = service();
    EXPECT_EQ(failureOf(spawn(loop, [profile] { return profile->source(1); })), "This photo is unavailable");
}

} // namespace
