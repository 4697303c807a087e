#include "Concurrency/ManualClock.h"
#include "EndToEndTesting.h"
#include "KorvaneUploadText/UploadPresenter.h"
#include "KorvaneUploadText/UploadPresenterErrorCause.h"
#include "Networking/HTTPClient.h"
#include "Text/Locale.h"
#include "Text/TimeZone.h"
#include "testing/LoopbackSockets.h"

#include <poll.h>
#include <sys/socket.h>

using namespace korvane;
using namespace korvane::endtoend;
using Status = SignInService::Status;

namespace {

// A plain TCP connection to a loopback port that waits at most 5 s for each read: its descriptor,
// or -1 when it was refused.
int connectTo(int port) {
    const int fd = korvane::testing::connectToLoopback(static_cast<std::uint16_t>(port));
    if (fd < 0) {
        return -1;
    }
    timeval wait{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    return fd;
}

// The first bytes the server says on a connection within the wait ("" when it closed it or said
// nothing).
std::string firstWords(int fd, int waitMilliseconds = 5000) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, waitMilliseconds) != 1) {
        return {};
    }
    char buffer[256];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    return n > 0 ? std::string(buffer, std::size_t(n)) : std::string();
}

// The application's run against a service that can be taken away and brought back; waits of the
// sign-in (the browser sign-in's polls) on a manual clock.
struct FaultRoadTest : RunFixture {
    ManualClock signInWaits{loop.settler()};

    void SetUp() override {
        RunFixture::SetUp();
        if (IsSkipped()) {
            return;
        }
        serve({.videoPartSize = 4096, .gates = true});
    }

    // The uploads page's status block for the current state, as the uploads screen words it.
    UploadPresenter::Presentation page() {
        const UploadPresenter::PresentOptions options{std::chrono::system_clock::now(),
                                                      false,
                                                      false,
                                                      Text::Locale::named("en_US"),
                                                      Text::TimeZone::current(),
                                                      UploadPresenter::Setup::none};
        return UploadPresenter::present(state(), model().review(), options);
    }

    // Runs the loop until `done` or the limit, keeping every distinct headline and detail the
    // page showed meanwhile, in order.
    bool runNoting(const std::function<bool()>& done, std::chrono::milliseconds limit,
                   std::vector<std::string>& seen) {
        return loop.runUntil(
            [&] {
                const auto shown = page();
                const std::string text = shown.headline + " | " + shown.detail;
                if (seen.empty() || seen.back() != text) {
                    seen.push_back(text);
                }
                return done();
            },
            limit);
    }

    std::string itemsText() {
        std::string out = "phase " + std::to_string(static_cast<int>(state().phase)) + "\n";
        for (const UploadItem& item : state().items) {
            out += "  " + item.name + " status " + std::to_string(static_cast<int>(item.status)) + " " +
                   item.error.value_or("") + "\n";
        }
        return out;
    }

    std::string approvalPage() const {
        for (const std::string& url : opened) {
            if (url.find("/auth/device/") != std::string::npos) {
                return url;
            }
        }
        return {};
    }
    int approve(const std::string& page) {
        HTTPRequest request;
        request.method = "POST";
        request.url = page;
        request.headers.set("Content-Type", "application/x-www-form-urlencoded");
        request.body = "email=" + service->email() + "&password=" + service->password();
        return loop.run(HTTPClient::shared().data(std::move(request)), 10s).head.status;
    }
};

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) {
        out += "  " + line + "\n";
    }
    return out;
}

TEST_F(FaultRoadTest, TheGatesRefuseWhileClosedAndComeBackOnTheSamePorts) {
    const int sftp = service->sftpPort();
    const int live = connectTo(sftp);
    ASSERT_GE(live, 0);
    EXPECT_TRUE(firstWords(live).starts_with("SSH-")) << "the gate passes the host's banner";

    service->cutSFTP();
    EXPECT_EQ(firstWords(live), "") << "a live connection is cut";
    ::close(live);
    EXPECT_EQ(connectTo(sftp), -1) << "a new one is refused";
    service->restoreSFTP();
    EXPECT_EQ(service->sftpPort(), sftp);
    const int again = connectTo(sftp);
    ASSERT_GE(again, 0);
    EXPECT_TRUE(firstWords(again).starts_with("SSH-"));

    // Silently: connecting works, and nothing is ever heard, until the port is restored.
    service->cutSFTP(true);
    EXPECT_EQ(firstWords(again), "") << "a live connection is cut";
    ::close(again);
    const int unheard = connectTo(sftp);
    ASSERT_GE(unheard, 0);
    EXPECT_EQ(firstWords(unheard, 300), "");
    ::close(unheard);
    service->restoreSFTP();
    const int heard = connectTo(sftp);
    ASSERT_GE(heard, 0);
    EXPECT_TRUE(firstWords(heard).starts_with("SSH-"));
    ::close(heard);

    // The whole service: the same account's sign-in works after it came back.
    const std::string api = service->apiURL();
    service->stop();
    const int port = std::stoi(api.substr(api.rfind(':') + 1));
    EXPECT_EQ(connectTo(port), -1);
    EXPECT_EQ(connectTo(sftp), -1);
    service->start();
    EXPECT_EQ(service->apiURL(), api);
    start();
    signIn();
}

TEST_F(FaultRoadTest, AnSFTPOutageMidBatchStopsTheBatchUntilTriedAgainAndSendsNothingTwice) {
    // Photos large enough that the port closes in the middle of some of them.
    const std::string base = makeNoiseJPEG(folder.path() + "/base", "base.jpg", 1400, "2024:05:01 10:00:00");
    std::vector<std::string> photos;
    fs::create_directories(media());
    for (int i = 0; i < 24; ++i) {
        const std::string path = media() + "/IMG_" + std::to_string(1000 + i) + ".jpg";
        fs::copy_file(base, path);
        korvane::testing::setExifTexts(
            path, {{"Exif.Photo.DateTimeOriginal", "2024:05:01 11:" + std::to_string(10 + i) + ":00"}});
        photos.push_back(path);
    }
    start();
    signIn();
    // The port closes with a third of the batch sent.
    std::uintmax_t total = 0;
    for (const std::string& photo : photos) {
        total += fs::file_size(photo);
    }
    service->holdSFTPAfter(total / 3);
    addAndStart({media()}, photos.size());
    ASSERT_TRUE(loop.runUntil([&] { return service->sftpHeld(); }, 60s));
    service->cutSFTP();
    const auto cut = std::chrono::steady_clock::now();
    std::set<std::string> confirmedAtCut;
    for (const UploadItem& item : state().items) {
        if (item.status == UploadItemStatus::success) {
            confirmedAtCut.insert(item.name);
        }
    }
    ASSERT_FALSE(service->landedIdentical(photos, Kind::photo))
        << "the outage came too late to fall mid-batch";

    // Files fail for the network one after another: the batch stops for it and says it goes on
    // once the network is back.
    std::vector<std::string> seen;
    ASSERT_TRUE(runNoting([&] { return page().detail.starts_with("Retrying when you’re back online · "); },
                          30s, seen))
        << joined(seen);
    EXPECT_EQ(page().headline, "Can’t reach Korvane");
    // On loopback the computer never goes offline, so the first look at the connectivity finds the
    // network "back" and the batch starts again by itself; the port is still closed, that start
    // fails, and with the computer online nothing looks again: the batch rests, asking the person
    // to check the connection.
    ASSERT_TRUE(
        runNoting([&] { return page().detail.ends_with(" waiting. Check your connection."); }, 30s, seen))
        << joined(seen);
    const std::string log = korvane::testing::readText(folder.path() + "/home/.korvane/logs/desktop.1.log");
    std::size_t starts = 0;
    for (std::size_t at = log.find("\"upload.batch.start\""); at != std::string::npos;
         at = log.find("\"upload.batch.start\"", at + 1)) {
        ++starts;
    }
    EXPECT_EQ(starts, 2u) << "the batch's start and one automatic resume";
    runNoting([&] { return std::chrono::steady_clock::now() - cut >= 20s; }, 30s, seen);
    EXPECT_TRUE(page().detail.ends_with(" waiting. Check your connection.")) << joined(seen);

    // Back again: nothing is sent until the person tries again.
    const std::vector<LocalServiceEntry> atRestore = service->entries(Kind::photo);
    service->restoreSFTP();
    runNoting([] { return false; }, 2s, seen);
    EXPECT_EQ(count(Kind::photo), atRestore.size()) << joined(seen);
    const auto shown = page();
    EXPECT_EQ(shown.headline, "Can’t reach Korvane");
    ASSERT_TRUE(shown.primary);
    EXPECT_EQ(shown.primary->id, UploadPresenter::ActionID::tryAgain);
    EXPECT_EQ(shown.primary->label, "Try Again");
    loop.run(model().resume(), 30s);
    waitUntilSettled();
    ASSERT_TRUE(
        service->waitFor([&](const auto&) { return service->landedIdentical(photos, Kind::photo); }, 30s))
        << joined(seen);
    for (const UploadItem& item : state().items) {
        EXPECT_EQ(item.status, UploadItemStatus::success) << item.name << " " << item.error.value_or("");
    }

    // Nothing is sent twice but the files whose last bytes were on their way when the port closed:
    // they landed whole without the application hearing so, and the Parts send a dropped file
    // again from its first byte. Those are at most the files in flight: per slot, the one sending
    // its bytes and the one before it whose last writes and close were out but not yet answered.
    std::size_t resent = 0;
    for (const std::string& photo : photos) {
        const std::string name = fs::path(photo).filename().string();
        const bool landedUnheard = std::any_of(atRestore.begin(), atRestore.end(), [&](const auto& entry) {
            return entry.complete && entry.name == name;
        });
        const std::size_t landings = service->landingsOf(photo, Kind::photo);
        if (confirmedAtCut.contains(name) || !landedUnheard) {
            EXPECT_EQ(landings, 1u) << name;
        } else {
            EXPECT_LE(landings, 2u) << name;
        }
        resent += landings > 1 ? landings - 1 : 0;
    }
    EXPECT_LE(resent, 16u) << "more files sent again than were in flight";
    std::cerr << "sent again after the outage: " << resent << " of " << photos.size() << "\n";
    expectNothingUnexpected();
}

TEST_F(FaultRoadTest, SigningInWhileTheServiceIsAwaySaysSoAndWorksOnceItIsBack) {
    ManualClock& manual = signInWaits;
    clock = &manual;
    start();
    const std::string unreachable = "Could not connect to the server.";
    service->stop();

    loop.run(runtime->auth()->signIn(service->email(), service->password()), 20s);
    EXPECT_EQ(runtime->auth()->status(), Status::error);
    EXPECT_EQ(runtime->auth()->message().value_or(""), unreachable);
    loop.run(runtime->auth()->startBrowserSignIn(service->webURL()), 20s);
    EXPECT_EQ(runtime->auth()->status(), Status::error);
    EXPECT_EQ(runtime->auth()->message().value_or(""), unreachable);
    EXPECT_TRUE(opened.empty()) << "no page opens for a sign-in the service never began";

    // The browser sign-in begun, then the service gone while it polls: it keeps waiting and says
    // why, and the approval given once the service is back signs in.
    service->start();
    loop.run(runtime->auth()->startBrowserSignIn(service->webURL()), 20s);
    ASSERT_EQ(runtime->auth()->status(), Status::devicePending);
    const std::string page = approvalPage();
    ASSERT_FALSE(page.empty());
    // Each request of the sign-in has a time limit on the same clock: the clock moves a second at a
    // time, at most every 20 ms, so that a loopback request never outlasts it.
    auto last = std::chrono::steady_clock::now();
    const auto tick = [&] {
        if (std::chrono::steady_clock::now() - last >= 20ms) {
            manual.advance(1s);
            last = std::chrono::steady_clock::now();
        }
    };
    service->stop();
    EXPECT_TRUE(loop.runUntil(
        [&] {
            tick();
            return runtime->auth()->message() == unreachable;
        },
        10s))
        << runtime->auth()->message().value_or("");
    EXPECT_EQ(runtime->auth()->status(), Status::devicePending);
    service->start();
    EXPECT_EQ(approve(page), 200);
    ASSERT_TRUE(loop.runUntil(
        [&] {
            tick();
            return runtime->auth()->status() == Status::authenticated;
        },
        10s))
        << runtime->auth()->message().value_or("");
    expectNothingUnexpected();
}

TEST_F(FaultRoadTest, TheServiceGoneDuringAVideosPartsFailsItUntilItIsRetried) {
    serve({.videoPartSize = 1024, .gates = true});
    // Some hundreds of parts, so that the service goes while they are being sent.
    korvane::testing::ClipOptions options{.seconds = 3, .creationTime = "2024-05-01T10:00:00Z"};
    options.noisyMegabitsPerSecond = 1;
    fs::create_directories(media() + "/Videos");
    const std::string clip = korvane::testing::makeClip(media() + "/Videos", "clip.mp4", options);
    start();
    signIn();
    addAndStart({media()}, 1);
    // The parts are sent from the test's loop: the service goes as soon as the first has landed.
    ASSERT_TRUE(loop.runUntil([&] { return count(Kind::part) > 0; }, 60s))
        << itemsText() << page().headline << " | " << page().detail;
    service->stop();
    ASSERT_EQ(count(Kind::video), 0u) << "the service went before the video was complete";

    std::vector<std::string> seen;
    const auto video = [&]() -> std::optional<UploadItem> {
        for (const UploadItem& item : state().items) {
            if (item.name == "clip.mp4") {
                return item;
            }
        }
        return std::nullopt;
    };
    ASSERT_TRUE(runNoting(
        [&] {
            const auto item = video();
            return item && (item->status == UploadItemStatus::failed ||
                            item->status == UploadItemStatus::interrupted);
        },
        60s, seen))
        << joined(seen);
    std::cerr << "pages while the service was away:\n" << joined(seen);
    EXPECT_EQ(video()->status, UploadItemStatus::failed);
    // The service's transport failure in the shape the upload engine words: a dropped connection.
    EXPECT_EQ(video()->error.value_or(""), "fetch failed");
    EXPECT_EQ(UploadPresenter::classify(video()->error.value_or("")), UploadPresenter::ErrorCause::network);
    // The batch leaves its finishing phase a moment after the video's failure.
    EXPECT_TRUE(runNoting([&] { return page().headline == "1 file needs attention"; }, 10s, seen))
        << joined(seen);
    EXPECT_EQ(page().detail, "None were uploaded. Couldn’t connect — they’re listed at the top.");
    waitUntilSettled();

    // Back again: the failed video waits for the person, and a retry sends it whole.
    service->start();
    const std::size_t parts = count(Kind::part);
    loop.runUntil([] { return false; }, 300ms);
    EXPECT_EQ(video()->status, UploadItemStatus::failed);
    EXPECT_EQ(count(Kind::part), parts) << "nothing restarts the video by itself";
    loop.run(model().retryFailed(), 30s);
    waitUntilSettled();
    ASSERT_TRUE(
        service->waitFor([&](const auto&) { return service->landingsOf(clip, Kind::video) > 0; }, 30s));
    EXPECT_EQ(service->landingsOf(clip, Kind::video), 1u);
    EXPECT_EQ(video()->status, UploadItemStatus::success) << video()->error.value_or("");
    expectNothingUnexpected();
}

} // namespace
