/*
 * Checks which operations a user's command leads to, when the user is asked first and how failures
 * are told. The commands object gets a scripted source, a shell whose callbacks write into lists,
 * and a prompt that returns the fixture's answer field. A test sets the queue state and the
 * answer, runs one command to its end on the loop, and compares the recorded calls, prompts,
 * reports and notices. These lists keep growing until a test clears them, which is why most table
 * loops start by doing so.
 */
#include "Concurrency/CancellationError.h"
#include "KorvaneApp/Runtime/GuiThreadFixture.h"
#include "KorvaneApp/SignIn/UploadErrorText.h"
#include "KorvaneApp/Uploads/ScriptedUploadsSource.h"
#include "KorvaneApp/Uploads/UploadCommands.h"
#include "testing/transfer/TransferStates.h"

using namespace korvane;
using korvane::testing::halfState;
using korvane::testing::hubItem;
using UploadPresenter::ActionID;
using UploadPresenter::Commands::RowCommand;

namespace {

struct UploadCommandsTest : GuiThreadFixture {
    std::shared_ptr<ScriptedUploadsSource> source = std::make_shared<ScriptedUploadsSource>();
    std::vector<std::pair<std::string, std::string>> reports; // error text ("" without one), title
    std::vector<std::string> opened;
    std::vector<std::string> prompts;
    std::vector<std::string> notices;
    int storageVisits = 0;
    bool answer = true;
    std::optional<std::string> webHost = "https://korvane.test";
    std::optional<std::string> slug = "ana";
    std::unique_ptr<UploadCommands> commands;
    // Declared last and therefore destroyed first, ahead of the commands object and the lists its
    // subscribers write to.
    Lifetime lifetime;

    UploadCommandsTest() {
        UploadShell shell;
        // Turns the error into text so that reports can be compared as plain pairs. The null check
        // is needed because std::rethrow_exception must not be given a null pointer; a report
        // without an error keeps an empty text.
        shell.report = [this](std::exception_ptr error, std::string title) {
            std::string text;
            if (error) {
                try {
                    std::rethrow_exception(error);
                } catch (const std::exception& e) {
                    text = e.what();
                }
            }
            reports.emplace_back(text, std::move(title));
        };
        shell.openURL = [this](std::string url) { opened.push_back(std::move(url)); };
        // Reads the field on each call, so a test can change the host after the commands object
        // has been built. The slug works the same way.
        shell.webHost = [this] { return webHost; };
        shell.slug = [this] { return slug; };
        // The prompt answers at once with the current value of answer and keeps only the title, so
        // a test must set answer before it runs the command.
        commands = std::make_unique<UploadCommands>(source, shell,
                                                    [this](UploadCommands::Prompt prompt) -> Async<bool> {
                                                        prompts.push_back(prompt.title);
                                                        co_return answer;
                                                    });
        commands->onNotice.subscribe(lifetime,
                                     [this](std::string text) { notices.push_back(std::move(text)); });
        commands->onStorageVisited.subscribe(lifetime, [this] { ++storageVisits; });
    }
    void run(Async<void> command) { loop.run(std::move(command)); }
    // The text given here is what the tests expect to find in reports, word for word.
    static std::exception_ptr failure(const char* text) {
        return std::make_exception_ptr(UploadErrorText(text));
    }
};

// Puts the item in batch b1, the batch the tests publish with halfState.
UploadItem item(std::string id, UploadItemStatus status) {
    return hubItem(std::move(id), "b1", status);
}

// What counts is the set of ids, compared with the failed and interrupted items, here a and b. If
// the sets match, one retryFailed covers them all; otherwise each id gets its own retry. Since c
// has uploaded, naming it makes the sets differ, and so does leaving a out.
TEST_F(UploadCommandsTest, RetryOfExactlyTheFailedFilesRetriesTheWholeQueue) {
    source->current =
        halfState("b1", {item("a", UploadItemStatus::failed), item("b", UploadItemStatus::interrupted),
                         item("c", UploadItemStatus::success)});
    struct Case {
        const char* what;
        std::vector<std::string> ids;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"the failed and interrupted, any order", {"b", "a"}, {"retryFailed"}},
        {"a repeated id counts once", {"a", "b", "a"}, {"retryFailed"}},
        {"a subset: one by one", {"b"}, {"retry b"}},
        {"an extra id: one by one, in the order given", {"c", "a", "b"}, {"retry c", "retry a", "retry b"}},
    };
    for (const auto& c : cases) {
        source->calls.clear();
        run(commands->retry(c.ids, "Couldn’t retry these files"));
        EXPECT_EQ(source->calls, c.calls) << c.what;
    }
    EXPECT_TRUE(reports.empty());

    // Nothing failed and nothing asked: still one whole-queue retry.
    source->current = halfState("b1", {item("c", UploadItemStatus::success)});
    source->calls.clear();
    run(commands->retry({}, "Couldn’t retry these files"));
    EXPECT_EQ(source->calls, (std::vector<std::string>{"retryFailed"}));

    // The first failure ends the loop and is reported once under the title.
    source->calls.clear();
    // Scripted for "retry", which does not touch "retryFailed", as the whole first word is
    // compared. Nothing in the queue has failed at this point, so b and c go one by one; b throws
    // and c is not tried.
    source->fail("retry", failure("“b.jpg” is no longer on the card or disk."));
    run(commands->retry({"b", "c"}, "Couldn’t retry these files"));
    EXPECT_EQ(source->calls, (std::vector<std::string>{"retry b"}));
    EXPECT_EQ(reports, (std::vector<std::pair<std::string, std::string>>{
                           {"“b.jpg” is no longer on the card or disk.", "Couldn’t retry these files"}}));
}

// The limit is exclusive: 100,000,000 bytes pass without a question and 100,000,001 do not.
TEST_F(UploadCommandsTest, CancellingAVideoAsksOnlyPastOneHundredMillionBytesSent) {
    struct Case {
        const char* what;
        std::int64_t sent;
        bool confirmed;
        bool asked;
        bool cancelled;
    };
    // The first row sets the answer to no although no question is expected. If one were asked by
    // mistake, the cancel would be missing from the calls as well.
    const Case cases[] = {
        {"exactly 100,000,000 sent: no question", 100'000'000, false, false, true},
        {"one byte more: asked and confirmed", 100'000'001, true, true, true},
        {"one byte more: asked and refused", 100'000'001, false, true, false},
    };
    for (const auto& c : cases) {
        prompts.clear();
        source->calls.clear();
        answer = c.confirmed;
        // The size is 400,000,000 in each case, so it is the amount already sent that decides and
        // not the size of the file.
        auto video = hubItem("video-1", "b1", UploadItemStatus::uploading, 400'000'000);
        video.transferredBytes = c.sent;
        run(commands->perform(RowCommand::cancel, video));
        EXPECT_EQ(prompts.size(), c.asked ? 1u : 0u) << c.what;
        if (c.asked) {
            EXPECT_EQ(prompts[0], "Cancel “video-1.mp4”?") << c.what;
        }
        EXPECT_EQ(source->calls,
                  c.cancelled ? std::vector<std::string>{"cancel video-1"} : std::vector<std::string>{})
            << c.what;
    }
}

// Uploaded and skipped files go without a question, a failed one asks first. The answer is yes
// throughout, so all three removals reach the source; its calls are left uncleared in the loop and
// checked together at the end.
TEST_F(UploadCommandsTest, RemovingAsksOnlyForFilesThatHaveNotUploaded) {
    answer = true;
    for (auto [status, asks] :
         {std::pair{UploadItemStatus::success, false}, std::pair{UploadItemStatus::skipped, false},
          std::pair{UploadItemStatus::failed, true}}) {
        prompts.clear();
        run(commands->perform(RowCommand::remove, item("a", status)));
        EXPECT_EQ(prompts.size(), asks ? 1u : 0u);
    }
    EXPECT_EQ(source->calls, (std::vector<std::string>{"remove a", "remove a", "remove a"}));
}

TEST_F(UploadCommandsTest, UploadAgainGoesInChunksAndAFailedChunkIsReportedOnce) {
    std::vector<std::string> ids;
    // 12,001 ids split at 5,000 leave a last chunk of 2,001, so a lost remainder would show.
    for (int i = 0; i < 12001; ++i) {
        ids.push_back("p" + std::to_string(i));
    }
    run(commands->uploadAgain(ids, "Couldn’t upload these files again"));
    EXPECT_EQ(source->calls,
              (std::vector<std::string>{"uploadAgain 5000", "uploadAgain 5000", "uploadAgain 2001"}));

    // The second chunk fails: the third is not sent, and one report names the title.
    source->calls.clear();
    // The null entry is used up by the first chunk, which passes; the error then meets the second.
    source->fail("uploadAgain", nullptr);
    source->fail("uploadAgain", failure("The upload queue is busy"));
    run(commands->uploadAgain(ids, "Couldn’t upload these files again"));
    EXPECT_EQ(source->calls, (std::vector<std::string>{"uploadAgain 5000", "uploadAgain 5000"}));
    EXPECT_EQ(reports, (std::vector<std::pair<std::string, std::string>>{
                           {"The upload queue is busy", "Couldn’t upload these files again"}}));

    // Nothing to send: nothing happens.
    source->calls.clear();
    run(commands->uploadAgain({}, "Couldn’t upload these files again"));
    EXPECT_TRUE(source->calls.empty());
}

// Runs each action twice, first with an ordinary error and then with a cancellation. The first
// must be reported once under the action's title, the second not at all.
TEST_F(UploadCommandsTest, PageActionsReportFailuresUnderTheirTitleButNeverACancellation) {
    struct Case {
        ActionID action;
        const char* operation;
        const char* title;
    };
    // Resume and try again both call the source's resume but have different titles, so the title
    // has to follow the action and not the operation.
    const Case cases[] = {
        {ActionID::start, "startUpload", "Couldn’t start the upload"},
        {ActionID::discard, "discard", "Couldn’t remove these files"},
        {ActionID::checkAgain, "checkAgain", "Couldn’t check again"},
        {ActionID::resume, "resume", "Couldn’t resume the upload"},
        {ActionID::tryAgain, "resume", "Couldn’t try again"},
        {ActionID::retryFailed, "retryFailed", "Couldn’t retry these files"},
        {ActionID::addFolder, "chooseFolders", "Couldn’t add this folder"},
        {ActionID::autoStart, "setAutoStart", "Couldn’t turn on automatic uploads"},
    };
    for (const auto& c : cases) {
        reports.clear();
        // A scripted failure serves one call, so the cancellation has to be queued separately for
        // the second run.
        source->fail(c.operation, failure("Sign in before starting an upload"));
        run(commands->perform(c.action));
        EXPECT_EQ(reports, (std::vector<std::pair<std::string, std::string>>{
                               {"Sign in before starting an upload", c.title}}))
            << c.operation;
        source->fail(c.operation, std::make_exception_ptr(CancellationError()));
        run(commands->perform(c.action));
        // The report of the first run is still in the list, so a size of 1 means that the
        // cancellation added nothing.
        EXPECT_EQ(reports.size(), 1u) << c.operation;
    }
    EXPECT_TRUE(notices.empty()) << "a failed automatic start shows no notice";
    // Both scripted failures for setAutoStart are used up by now, so this run succeeds and brings
    // the notice.
    run(commands->perform(ActionID::autoStart));
    EXPECT_EQ(notices, (std::vector<std::string>{
                           "Korvane will start uploads after checking. Change this in Settings."}));

    // Photos only: a failed discard skips the start.
    source->calls.clear();
    source->fail("discard", failure("busy"));
    // Photos only means discarding the videos and then starting the queue. The order matters: a
    // start after a failed discard would send the videos too.
    run(commands->perform(ActionID::uploadPhotosOnly));
    EXPECT_EQ(source->calls, (std::vector<std::string>{"discard video"}));
    source->calls.clear();
    run(commands->perform(ActionID::uploadPhotosOnly));
    EXPECT_EQ(source->calls, (std::vector<std::string>{"discard video", "startUpload"}));
}

// A completed queue counts u and f and sends 2 ids; a running one counts only f and sends 1. The
// plainly uploaded item is left out in both.
TEST_F(UploadCommandsTest, UploadAgainOfThePageIncludesUnconfirmedPhotosOnlyOnceFinished) {
    auto unconfirmed = item("u", UploadItemStatus::success);
    // An uploaded photo that carries this mark is the only kind of success that may be sent again.
    unconfirmed.unconfirmed = true;
    auto failed = item("f", UploadItemStatus::failed);
    failed.error = "socket hang up";
    for (auto [phase, expected] : {std::pair{UploadPhase::completed, "uploadAgain 2"},
                                   std::pair{UploadPhase::running, "uploadAgain 1"}}) {
        source->calls.clear();
        source->current =
            halfState("b1", {unconfirmed, failed, item("ok", UploadItemStatus::success)}, phase);
        run(commands->perform(ActionID::uploadAgain));
        EXPECT_EQ(source->calls, (std::vector<std::string>{expected}));
    }
}

// The source returns how many files it kept because they were still sending. With 2 kept, each of
// the two commands shows its own notice; with 0 neither does. In the last row the user refuses, so
// nothing is called and the 1 is not mentioned.
TEST_F(UploadCommandsTest, ForgettingEarlierUploadsTellsOfFilesStillSending) {
    struct Case {
        int kept;
        bool confirmed;
        std::vector<std::string> calls;
        std::vector<std::string> notices;
    };
    const Case cases[] = {
        {2,
         true,
         {"forgetEarlier g1", "forgetAllEarlier"},
         {"2 files were still sending, so they stay in the list.",
          "2 files were still sending, so they stay in the list."}},
        {0, true, {"forgetEarlier g1", "forgetAllEarlier"}, {}},
        {1, false, {}, {}},
    };
    for (const auto& c : cases) {
        source->calls.clear();
        notices.clear();
        prompts.clear();
        source->kept = c.kept;
        answer = c.confirmed;
        run(commands->forgetEarlier("g1", "Iceland"));
        run(commands->clearHistory());
        // Expected in each row, the refused one included, because both commands ask before they
        // call the source.
        EXPECT_EQ(prompts,
                  (std::vector<std::string>{"Remove “Iceland” from history?", "Clear upload history?"}));
        EXPECT_EQ(source->calls, c.calls);
        EXPECT_EQ(notices, c.notices);
    }
}

// The storage page's address is built from the host and the slug, while the help page needs only
// the host. Both open, but only the storage page counts as a visit.
TEST_F(UploadCommandsTest, WebPagesOpenOnlyWhenTheirAddressReads) {
    run(commands->perform(ActionID::manageStorage));
    run(commands->perform(ActionID::getHelp));
    EXPECT_EQ(opened, (std::vector<std::string>{"https://korvane.test/users/ana/usage",
                                                "https://korvane.test/guides/desktop-client"}));
    EXPECT_EQ(storageVisits, 1);

    // An address that does not read opens nothing, yet the storage page still counts as visited.
    opened.clear();
    // The space inside the host name is what keeps this from reading as an address.
    webHost = "http://exa mple";
    run(commands->openStorage());
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(storageVisits, 2);
}

// A question is asked only for a video whose bytes are still on their way. A photo being sent
// doesn't ask, and neither does a video that has reached the finalizing stage.
TEST_F(UploadCommandsTest, PausingNowAsksOnlyWhileAVideoIsBeingSent) {
    auto sending = hubItem("video-1", "b1", UploadItemStatus::uploading, 2'000'000);
    sending.transferredBytes = 1'000'000;
    // Copied from the sending video, with the same bytes sent, so the stage is the only difference
    // that can explain the missing question.
    auto finalizing = sending;
    finalizing.stage = UploadItemStage::finalizing;
    struct Case {
        const char* what;
        std::vector<UploadItem> items;
        bool confirmed;
        bool asked;
        bool paused;
    };
    // The rows that expect no question set the answer to no, so a needless prompt would also show
    // up as a missing pauseNow.
    const Case cases[] = {
        {"no video sending", {item("p", UploadItemStatus::uploading)}, false, false, true},
        {"the video is finalizing", {finalizing}, false, false, true},
        {"a video sending, confirmed", {sending}, true, true, true},
        {"a video sending, refused", {sending}, false, true, false},
    };
    for (const auto& c : cases) {
        prompts.clear();
        source->calls.clear();
        answer = c.confirmed;
        source->current = halfState("b1", c.items, UploadPhase::running, true);
        run(commands->perform(ActionID::pauseNow));
        EXPECT_EQ(prompts.size(), c.asked ? 1u : 0u) << c.what;
        EXPECT_EQ(source->calls, c.paused ? std::vector<std::string>{"pauseNow"} : std::vector<std::string>{})
            << c.what;
    }
}

// The failed copy raises no exception, so the report carries a null error, which the fixture
// records as an empty text next to the title. The item's own error text must not turn up in its
// place.
TEST_F(UploadCommandsTest, ACopyTheClipboardRefusedIsReportedWithoutAnError) {
    auto failed = item("f", UploadItemStatus::failed);
    failed.error = "Permission denied";
    run(commands->perform(RowCommand::copyError, failed));
    EXPECT_EQ(reports, (std::vector<std::pair<std::string, std::string>>{{"", "Couldn’t copy the error"}}));
}

} // namespace
