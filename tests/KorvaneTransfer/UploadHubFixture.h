/*
 * Gives the hub tests one common stage, built anew for each test and taken down after it. A test
 * scripts the fake halves, runs a hub command through run or failureOf, and then reads the state,
 * the halves' call logs, or the events and notices that follow gathers. The options hand the hub
 * callbacks that read the fixture's members when they are called, so a test changes the account,
 * the connection or the time by plain assignment. Pending work moves when the loop runs and timers
 * move when the manual clock is advanced, which keeps the order of steps in the test's hands.
 */
#pragma once

#include "Concurrency/GuiThread.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneTransfer/connection/IntervalTimer.h"
#include "KorvaneTransfer/errors/UploadFailure.h"
#include "KorvaneTransfer/history/UploadLabelsStore.h"
#include "KorvaneTransfer/hub/UploadHub.h"
#include "KorvaneUploadText/UploadNoteText.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"
#include "testing/transfer/FakeTransferHalves.h"
#include "testing/transfer/TransferStates.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace korvane::testing {

// A hub over two scriptable halves, on a test loop and a manual clock, with a real labels store
// on its file, real files to add and the module's own poll timer on the manual clock.
class UploadHubTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse. The loop comes first because the
    // executor, the clock, the labels store and the hub all use it and must be gone before it is.
    TestLoop loop;
    ScopedMainExecutor main{loop};
    // The settler ties the clock to the loop, which lets tests check results right after advance
    // without running the loop themselves.
    ManualClock clock{loop.settler()};
    TemporaryDirectory dir;
    std::shared_ptr<FakePhotoHalf> photos = std::make_shared<FakePhotoHalf>();
    std::shared_ptr<FakeVideoHalf> videos = std::make_shared<FakeVideoHalf>();
    // makeLabels uses dir, clock and loop, so these have to be declared above this member.
    std::shared_ptr<UploadLabelsStore> labels = makeLabels();
    std::optional<TransferHubAccount> account = TransferHubAccount{"u1", std::nullopt};
    bool online = true;
    std::vector<std::string> reported;
    std::vector<std::string> revealed;
    // The wall-clock time, kept apart from the manual clock: advancing the clock does not change
    // it.
    std::chrono::system_clock::time_point now =
        std::chrono::sys_days(std::chrono::year_month_day(std::chrono::year(2026), std::chrono::month(3),
                                                          std::chrono::day(31))) +
        std::chrono::hours(12);
    std::shared_ptr<InMemoryUploadPreferences> preferences =
        std::make_shared<InMemoryUploadPreferences>(UploadPreferences(8, false, false));
    std::shared_ptr<UploadHub> hub;
    std::vector<TransferEvent> events;
    std::vector<TransferNotification> notices;
    // The readers are kept here because they go on reading after follow has returned.
    Task<void> eventReader;
    Task<void> noticeReader;

    void SetUp() override { hub = makeHub(); }
    void TearDown() override {
        // A test may have given up the hub already to check that nothing else owns it.
        if (hub) {
            loop.run(hub->dispose());
        }
        // A debounced write still sleeping on the manual clock would never end.
        loop.run(labels->flush());
        loop.runUntilIdle();
    }

    std::shared_ptr<UploadLabelsStore> makeLabels() {
        auto store = std::make_shared<UploadLabelsStore>(
            dir / "upload-labels.json", std::chrono::milliseconds(250), [](std::exception_ptr) {}, clock,
            loop);
        // Loaded before the store is handed out, so a hub starts with whatever the file held.
        store->load();
        return store;
    }

    TransferHubOptions options() {
        TransferHubOptions options;
        // Turns the exception into "context: message" text, so a test can check that nothing was
        // reported and print what was.
        options.reportError = [this](std::exception_ptr error, const std::string& context) {
            std::string message;
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                message = e.what();
            }
            reported.push_back(context + ": " + message);
        };
        options.words = uploadWording();
        options.preferences = preferences;
        options.labels = labels;
        // Captures the fixture and not a copy of the value, so an assignment in the test shows at
        // the hub's next question.
        options.account = [this] { return account; };
        options.isOnline = [this] { return online; };
        options.showItemInFolder = [this](const std::string& path) { revealed.push_back(path); };
        options.intervalTimer = [this](Clock::Duration interval, std::function<void()> action) {
            return systemIntervalTimer(interval, std::move(action), clock, loop);
        };
        options.locale = Text::Locale::named("en_US");
        options.timeZone = Text::TimeZone::utc();
        options.clock = &clock;
        options.now = [this] { return now; };
        return options;
    }
    // Takes the halves from the members as they are now; a test that wants fresh ones must replace
    // them before this call.
    std::shared_ptr<UploadHub> makeHub() { return UploadHub::make(photos, videos, options(), loop); }

    // Reads both streams into `events` and `notices` as they come.
    void follow() {
        auto channel = loop.run(hub->events());
        auto noticeChannel = loop.run(hub->notifications());
        // The channel is copied into the task because the local one ends with follow.
        eventReader = spawn(loop, [this, channel]() -> Async<void> {
            while (auto event = co_await channel.next()) {
                events.push_back(*event);
            }
        });
        noticeReader = spawn(loop, [this, noticeChannel]() -> Async<void> {
            while (auto notice = co_await noticeChannel.next()) {
                notices.push_back(*notice);
            }
        });
        // Lets the readers take the event that a new stream starts with, so a test begins with one
        // changed event already counted.
        loop.runUntilIdle();
    }
    int countEvents(TransferEvent::Kind kind) const {
        return static_cast<int>(std::count_if(events.begin(), events.end(),
                                              [&](const TransferEvent& e) { return e.kind == kind; }));
    }
    int countNotices(UploadNotificationEvent event) const {
        return static_cast<int>(std::count_if(
            notices.begin(), notices.end(), [&](const TransferNotification& n) { return n.event == event; }));
    }

    // A real file under the temporary folder.
    std::string file(const std::string& relative, std::string_view contents = "x") {
        const std::string path = dir / relative;
        // The parent folder must exist before the write; names like "card/p-1.jpg" bring their
        // own.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        writeText(path, contents);
        return path;
    }

    template <class T> T run(Async<T> work) { return loop.run(std::move(work)); }
    template <class T> std::string failureOf(Async<T> work) {
        auto failure = loop.failure(std::move(work));
        if (!failure) {
            // An empty text means that the work succeeded, which is what tests compare with when
            // no failure is expected.
            return "";
        }
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            return e.what();
        }
        // Not reached, since rethrow_exception leaves by throwing; it gives the function a return
        // on its last path.
        return "?";
    }
    UploadQueueState state() { return run(hub->state()); }

    // Adds one photo (and a video when asked): the fake halves answer with a ready item each in
    // batches "p1" and "v1"; the hub's session then holds both.
    void addBatch(bool withVideo = true, UploadItemStatus status = UploadItemStatus::ready) {
        const auto photo = file("card/p-1.jpg");
        photos->setPath("p-1", photo);
        // The status is copied into the script, which runs later, when the hub asks the half to
        // prepare the file.
        photos->onCall("prepare",
                       [this, status] { photos->publish(halfState("p1", {hubItem("p-1", "p1", status)})); });
        std::vector<std::string> paths{photo};
        if (withVideo) {
            const auto clip = file("card/clip.mp4");
            videos->setPath("video-1", clip);
            videos->onCall("prepare", [this, status] {
                videos->publish(halfState("v1", {hubItem("video-1", "v1", status)}));
            });
            paths.push_back(clip);
        }
        run(hub->enqueue(paths));
        // Empties the logs so that a test counts calls from here on and not the adding itself.
        photos->clearCalls();
        videos->clearCalls();
    }
};

// Carries words alone and no cause, so the hub has to recognise the reason from the message.
inline std::exception_ptr hostKeyFailure() {
    return std::make_exception_ptr(UploadFailure("Host key mismatch for upload.korvane.test"));
}
inline std::exception_ptr networkFailure() {
    return std::make_exception_ptr(UploadFailure("socket hang up"));
}

} // namespace korvane::testing
