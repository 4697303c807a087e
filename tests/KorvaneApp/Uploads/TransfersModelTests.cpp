/*
 * Exercises the model together with the real hub, from commands and published half states to what
 * observers, the log and the files on disk get to see. Commands run to their end on the fixture's
 * loop; states published by a fake half need settle before the model can be expected to show them.
 * Several tests first plant a state of their own with applyState, so that its replacement shows
 * that the hub's state was applied. Tables of steps are run in order on one fixture, and in some
 * of them each row starts from what the row before left behind.
 */
#include "Concurrency/Lifetime.h"
#include "KorvaneApp/Runtime/DescribeError.h"
#include "KorvaneApp/Runtime/ErrorCenter.h"
#include "KorvaneApp/Runtime/GuiThreadFixture.h"
#include "KorvaneApp/SignIn/SignedInUser.h"
#include "KorvaneApp/Uploads/FailureRelay.h"
#include "KorvaneApp/Uploads/IncomingFiles.h"
#include "KorvaneApp/Uploads/TransfersModel.h"
#include "KorvaneApp/Uploads/TransfersModelTesting.h"
#include "KorvaneHome/logging/KorvaneLogger.h"
#include "KorvaneHome/logging/MemoryLogDestination.h"
#include "KorvaneTransfer/errors/UploadFailure.h"
#include "KorvaneTransfer/history/UnconfirmedPhotosStore.h"
#include "KorvaneTransfer/history/UploadLabelsStore.h"
#include "KorvaneTransfer/hub/UploadHub.h"
#include "KorvaneTransfer/inputs/UploadExtensions.h"
#include "KorvaneUploadText/UploadNoteText.h"
#include "Observation/ObservationTracking.h"
#include "testing/EnvironmentVariables.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"
#include "testing/transfer/FakeTransferHalves.h"
#include "testing/transfer/TransferStates.h"

#include <filesystem>

using namespace korvane;
namespace fixtures = korvane::testing;
using fixtures::halfState;
using fixtures::hubItem;

namespace {

using korvane::uploadstest::TransfersModelTest;

// ids(3) gives p-0, p-1 and p-2, the same naming that publishPhotos uses.
std::vector<std::string> ids(int count) {
    std::vector<std::string> list;
    for (int i = 0; i < count; ++i) {
        list.push_back("p-" + std::to_string(i));
    }
    return list;
}

// The rows build on one another. Ten successes arriving in one state raise the revision from 0 to
// 1, not to 10, and the repeat adds nothing. Clearing the list keeps it at 1 but lowers the number
// of successes to compare with, so a single upload afterwards is a rise again and gives 2.
TEST_F(TransfersModelTest, RevisionsRiseOncePerRiseOfUploadedFilesAndNeverFall) {
    loop.run(model->start());
    settle();
    struct Step {
        const char* what;
        int successes;
        int total;
        // The revision expected after the row, not the change the row makes.
        std::uint64_t photoRevision;
    };
    const Step steps[] = {
        {"ten more uploaded photos: one step", 10, 12, 1},
        {"the same again: nothing", 10, 12, 1},
        {"the list cleared: nothing", 0, 0, 1},
        {"one uploaded after the clearing: one step", 1, 1, 2},
    };
    for (const auto& step : steps) {
        publishPhotos(step.successes, step.total);
        EXPECT_EQ(model->state().items.size(), static_cast<std::size_t>(step.total)) << step.what;
        EXPECT_EQ(model->photoRevision(), step.photoRevision) << step.what;
        // Only photos are published here, so the video revision must stay where it started.
        EXPECT_EQ(model->videoRevision(), 0u) << step.what;
    }

    // A state equal to the one shown tells no observer.
    bool told = false;
    // One registration serves both checks: the equal state must leave it untouched, and the
    // changed state must then set it off.
    withObservationTracking([&] { (void)model->state(); }, [&] { told = true; });
    model->applyState(model->state());
    EXPECT_FALSE(told);
    auto changed = model->state();
    changed.message = "changed";
    model->applyState(changed);
    EXPECT_TRUE(told);
}

TEST_F(TransfersModelTest, MoreThanFiveThousandPathsAreRefusedBeforeTheHubSeesThem) {
    const std::string photo = folder / "IMG_0001.jpg";
    fixtures::writeText(photo, "x");
    // One path repeated is enough, because the limit applies to the number of entries and not to
    // distinct files. This list is one entry over.
    std::vector<std::string> many(maxUploadSelection + 1, photo);
    // Run as a task so that its exception can be taken out and inspected.
    auto failure = loop.failure(spawn(loop, [&]() -> Async<void> { co_await model->add(many); }));
    ASSERT_TRUE(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()),
                  uploadNoteText(UploadNote{.kind = UploadNoteKind::selectionTooLarge}));
    }
    // Preparing is the first thing the photo half would hear of, so no such call means the list
    // was turned away earlier.
    EXPECT_EQ(photos->callsOf("prepare"), 0);

    // Exactly 5,000 reach the hub's review.
    std::vector<std::string> allowed(maxUploadSelection, photo);
    loop.run(model->add(allowed));
    EXPECT_EQ(photos->callsOf("prepare"), 1);
}

// Chunks hold at most 5,000 ids, so 12,000 are sent as 5,000, 5,000 and 2,000. If the second chunk
// fails, the first has already gone out and the third is not tried.
TEST_F(TransfersModelTest, IdsGoBackInChunksAndAFailedChunkStopsTheRest) {
    std::vector<UploadItem> failed;
    for (const auto& id : ids(12000)) {
        failed.push_back(hubItem(id, "b0", UploadItemStatus::failed));
    }
    // Tells the hub of failed photos under the same ids that are sent again below.
    photos->publish(halfState("b0", failed, UploadPhase::completed));

    struct Case {
        const char* what;
        bool failSecond;
        std::vector<std::size_t> chunks;
        bool applied;
    };
    const Case cases[] = {
        {"all chunks", false, {5000, 5000, 2000}, true},
        {"the second fails", true, {5000, 5000}, false},
    };
    // A state the hub never had, to tell whether its state was published.
    auto marker = UploadQueueState::empty();
    marker.message = "not from the hub";
    for (const auto& c : cases) {
        photos->clearCalls();
        // Planted anew for each case, since a successful round leaves the hub's state in the
        // model.
        model->applyState(marker);
        int calls = 0;
        // The failure is queued while the first call is being handled and is taken by the second.
        // That is why the failing case still lists two chunks: the failing call is recorded as
        // well.
        photos->onCall("localPaths", [&] {
            if (++calls == 1 && c.failSecond) {
                photos->fail("localPaths", std::make_exception_ptr(UploadFailure("disk went away")));
            }
        });
        auto failure =
            loop.failure(spawn(loop, [&]() -> Async<void> { co_await model->uploadAgain(ids(12000)); }));
        EXPECT_EQ(idsPerLocalPathsCall(), c.chunks) << c.what;
        EXPECT_EQ(static_cast<bool>(failure), c.failSecond) << c.what;
        // The hub's state is published only after the last chunk.
        EXPECT_EQ(model->state() == marker, !c.applied) << c.what;
    }

    // Nothing to send: only the hub's state is published.
    photos->clearCalls();
    model->applyState(marker);
    loop.run(model->uploadAgain({}));
    EXPECT_TRUE(idsPerLocalPathsCall().empty());
    // Compared with the hub's own answer, which is stricter than checking that the marker is gone.
    EXPECT_EQ(model->state(), loop.run(hub->state()));
}

// Each row gives the whole set of preferences expected after it: concurrency, automatic start,
// offer recorded. The 4 from the first row must survive all later rows, and switching automatic
// start off must still turn the offer from false to true.
TEST_F(TransfersModelTest, PreferenceCommandsChangeOnlyWhatTheyName) {
    struct Step {
        const char* what;
        std::function<Async<void>()> command;
        UploadPreferences stored;
    };
    const Step steps[] = {
        {"concurrency", [&] { return model->setConcurrency(4); }, {4, false, false}},
        {"auto start off still records the offer",
         [&] { return model->setAutoStart(false); },
         {4, false, true}},
        {"auto start on", [&] { return model->setAutoStart(true); }, {4, true, true}},
        {"the offer alone", [&] { return model->markAutoStartOffered(); }, {4, true, true}},
    };
    for (const auto& step : steps) {
        loop.run(step.command());
        EXPECT_EQ(preferences->get(), step.stored) << step.what;
        // Read without settle: the model has to show the new preferences by the time the command
        // completes.
        EXPECT_EQ(model->state().preferences, step.stored) << step.what;
    }
}

// Neither start nor settle is called, so this is the state the model has right after it is made,
// with the preferences the fixture stored.
TEST_F(TransfersModelTest, TheFirstStateShowsTheStoredPreferences) {
    EXPECT_TRUE(model->state().items.empty());
    EXPECT_EQ(model->state().phase, UploadPhase::idle);
    EXPECT_EQ(model->state().preferences, UploadPreferences(8, false, false));
}

TEST_F(TransfersModelTest, ShutdownStopsInOrderWritesPendingChangesAndAppliesNothingLater) {
    loop.run(model->start());
    publishPhotos(1, 2);
    // A copy, so that later changes to the model can't alter what it is compared with.
    const auto before = model->state();

    UploadLabel label{"g1", "Trip", UploadSource::folder, "2026-03-01T08:00:00.000Z", std::nullopt, "u1"};
    // The label waits in memory for the 250 ms debounce. The clock moves 100 ms before shutdown
    // and 100 ms in settle afterwards, 200 ms in all, so the file found at the end can't come from
    // the timer.
    labels->record(label, {"b1"});
    ASSERT_FALSE(std::filesystem::exists(folder / "upload-labels.json"));

    // The hub has a newer state on its way when the model shuts down: past the emission
    // interval, the hub sends it as soon as it hears of it.
    clock.advance(std::chrono::milliseconds(100));
    photos->publish(
        halfState("b1", {hubItem("p-0", "b1", UploadItemStatus::success)}, UploadPhase::completed));
    loop.run(model->shutdown());
    // Gives the late state time to arrive, so that the comparison below would notice if the model
    // still took it in.
    settle();
    EXPECT_EQ(model->state(), before);
    EXPECT_EQ(quitSteps, (std::vector<std::string>{"videos", "photos"}));
    // Written at once, without waiting out the debounce.
    EXPECT_NE(fixtures::readText(folder / "upload-labels.json").find("\"Trip\""), std::string::npos);
}

// Covers the two ways a failure gets here: thrown by a command the model runs, and reported
// through the relay. Both must end in one log record and one call to subscribers, under a title
// that says what was attempted.
TEST_F(TransfersModelTest, BackgroundFailuresAreLoggedAndForwardedOnceEach) {
    std::vector<std::string> forwarded;
    Lifetime lifetime;
    model->onError.subscribe(lifetime,
                             [&](std::exception_ptr, const std::string& text) { forwarded.push_back(text); });
    photos->fail("resumeRestored", std::make_exception_ptr(UploadFailure("ledger damaged")));
    videos->fail("handleAccountChange", std::make_exception_ptr(UploadFailure("account store locked")));
    // Gives the hub one item. The empty state planted before each command below then makes a size
    // of 1 the sign that the hub's state was applied again, despite the failure.
    publishPhotos(0, 1);

    model->applyState(UploadQueueState::empty());
    loop.run(model->resumeRestored());
    EXPECT_EQ(model->state().items.size(), 1u) << "the hub's state is applied all the same";
    model->applyState(UploadQueueState::empty());
    loop.run(model->applyAccount());
    EXPECT_EQ(model->state().items.size(), 1u);

    // A failure the hub reports goes through the relay in a task of its own.
    relay->relay(std::make_exception_ptr(UploadFailure("label file unwritable")), "Unable to save labels");
    // Still two: relay has returned, but the task that handles the failure has not run yet.
    EXPECT_EQ(forwarded.size(), 2u);
    loop.runUntilIdle();

    EXPECT_EQ(forwarded,
              (std::vector<std::string>{"Unable to resume restored uploads", "Unable to apply account change",
                                        "Unable to save labels"}));
    const auto logged = records();
    // Stops the test on a wrong count, because the loop below uses the number of records to index
    // the expected pairs.
    ASSERT_EQ(logged.size(), 3u);
    const std::pair<const char*, const char*> expected[] = {
        {"Unable to resume restored uploads", "ledger damaged"},
        {"Unable to apply account change", "account store locked"},
        {"Unable to save labels", "label file unwritable"},
    };
    for (std::size_t i = 0; i < logged.size(); ++i) {
        EXPECT_EQ(*logged[i].member("level")->stringValue(), "warn");
        // The title goes into msg and the text of the error itself into err, so both what was
        // attempted and why it failed can be read from the record.
        EXPECT_EQ(*logged[i].member("msg")->stringValue(), expected[i].first);
        EXPECT_EQ(*logged[i].member("event")->stringValue(), "upload.background_failed");
        EXPECT_EQ(*logged[i].member("err")->stringValue(), expected[i].second);
    }

    // Once the model is gone the relay's handler does nothing.
    model.reset();
    relay->relay(std::make_exception_ptr(UploadFailure("late")), "Late");
    loop.runUntilIdle();
    EXPECT_EQ(forwarded.size(), 3u);
}

TEST_F(TransfersModelTest, FilesFromOtherProgramsReachTheHubAndARefusalBecomesABackgroundFailure) {
    const std::string photo = folder / "IMG_0002.jpg";
    fixtures::writeText(photo, "x");
    // The upload route is the one under test, so the last two callbacks ignore what they are
    // given.
    IncomingFiles incoming(
        {[] { return true; }, TransfersModel::incomingUpload(model), [](QList<QUrl>) {}, [](std::string) {}});
    // A local file and a web address arrive together; the local path must reach the photo half
    // whatever becomes of the other.
    incoming.receive({QUrl::fromLocalFile(QString::fromStdString(photo)),
                      QUrl(QStringLiteral("https://korvane.test/a.jpg"))},
                     IncomingFiles::Destination::upload);
    // There is no task to wait for here, so the loop runs until the effect shows on the photo
    // half.
    ASSERT_TRUE(loop.runUntil([&] { return photos->callsOf("prepare") == 1; }));
    const auto calls = photos->calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "prepare " + photo), calls.end());

    // An add that fails in the background is logged once.
    model->addInBackground(std::vector<std::string>(maxUploadSelection + 1, photo));
    loop.runUntilIdle();
    const auto logged = records();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(*logged[0].member("msg")->stringValue(), "Couldn’t add these files");
    EXPECT_EQ(*logged[0].member("err")->stringValue(),
              uploadNoteText(UploadNote{.kind = UploadNoteKind::selectionTooLarge}));
    EXPECT_EQ(photos->callsOf("prepare"), 1);
}

// A finished batch raises the batch revision once; the account read again then shows its storage
// in place of what the batch's check answered before the files landed.
TEST_F(TransfersModelTest, AFinishedBatchRaisesItsRevisionOnceAndTheAccountReadAgainShowsItsStorage) {
    SignedInUser user;
    user.id = "u7";
    user.storageUsedBytes = 0;
    user.storageQuotaBytes = 50'000'000'000;
    // Set before start and before the add, so the account is known when the files are checked.
    model->setAccount(user);
    loop.run(model->start());
    const std::string photo = folder / "IMG_0001.jpg";
    fixtures::writeText(photo, "x");
    photos->setPath("p-1", photo);
    // Plays the photo half's part during add: the item becomes ready and the check answers with 0
    // bytes used. It has to be in place before add, which triggers the prepare call.
    photos->onCall("prepare", [&] {
        photos->publish(halfState("b1", {hubItem("p-1", "b1", UploadItemStatus::ready, 83'000'000)}));
        photos->preflight(VideoPreflightResult{UploadStorage{0, 50'000'000'000}, false});
    });
    loop.run(model->add({photo}));
    settle();
    EXPECT_EQ(model->batchRevision(), 0u);
    // Settled separately from the completed state that follows, so that the model sees the batch
    // running before it sees it finished.
    photos->publish(halfState("b1", {hubItem("p-1", "b1", UploadItemStatus::uploading, 83'000'000)},
                              UploadPhase::running, true));
    settle();
    photos->publish(halfState("b1", {hubItem("p-1", "b1", UploadItemStatus::success, 83'000'000)},
                              UploadPhase::completed));
    settle();
    EXPECT_EQ(model->batchRevision(), 1u);
    EXPECT_EQ(model->state().storage, (UploadStorage{0, 50'000'000'000})) << "what the check answered";
    photos->publish(halfState("b1", {hubItem("p-1", "b1", UploadItemStatus::success, 83'000'000)},
                              UploadPhase::completed));
    settle();
    EXPECT_EQ(model->batchRevision(), 1u) << "the same batch finishes once";

    // 83,000,000 is the size of the uploaded item, so the account now reads as 0 + 83,000,000
    // bytes used. Both the account box and the storage on show must take the new figure, and the
    // latter without a settle.
    user.storageUsedBytes = 83'000'000;
    loop.run(model->accountRefreshed(user));
    EXPECT_EQ(account->value(), (TransferHubAccount{"u7", UploadStorage{83'000'000, 50'000'000'000}}));
    EXPECT_EQ(model->state().storage, (UploadStorage{83'000'000, 50'000'000'000}));
}

// A quota of 0 is passed on as it is and not taken for missing storage. Signing out empties the
// box instead of leaving the last user in it.
TEST_F(TransfersModelTest, TheAccountBoxCarriesTheUserWithStorage) {
    SignedInUser user;
    user.id = "u7";
    user.storageUsedBytes = 12;
    user.storageQuotaBytes = 0;
    model->setAccount(user);
    EXPECT_EQ(account->value(), (TransferHubAccount{"u7", UploadStorage{12, 0}}));
    model->setAccount(std::nullopt);
    EXPECT_EQ(account->value(), std::nullopt);
}

} // namespace
