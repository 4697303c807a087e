#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneTransfer/hub/HubItemActions.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"
#include "testing/transfer/FakeTransferHalves.h"
#include "testing/transfer/TransferStates.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace korvane {
namespace {

using testing::halfState;
using testing::hubItem;

// The commands on fake halves whose entries are all the session's, with the real objects they
// drive; the files on disk are the paths in `onDisk`.
struct Wired {
    TestLoop loop;
    ManualClock clock{loop.settler()};
    testing::TemporaryDirectory dir;
    std::shared_ptr<testing::FakePhotoHalf> photos = std::make_shared<testing::FakePhotoHalf>();
    std::shared_ptr<testing::FakeVideoHalf> videos = std::make_shared<testing::FakeVideoHalf>();
    std::shared_ptr<UploadLabelsStore> labels = std::make_shared<UploadLabelsStore>(
        std::nullopt, std::chrono::milliseconds(250), [](std::exception_ptr) {}, clock, loop);
    std::shared_ptr<HubMirror> mirror = std::make_shared<HubMirror>();
    std::set<std::string> onDisk;
    HubBatches batches{HubBatches::Context{labels, [] { return std::optional<TransferHubAccount>(); },
                                           [] { return std::chrono::system_clock::time_point(); },
                                           Text::Locale::named("en_US")}};
    HubConditions conditions;
    std::optional<UploadInterruption> interruption;
    HubItemFiles files{photos, videos, [this](const std::string& path) { return onDisk.count(path) > 0; }};
    HubRemoval removal{HubRemoval::Context{photos, videos, labels, [] {}, [] {}}};
    OperationChain chain{loop};
    std::vector<std::string> log;
    HubHalfStarts halfStarts{loop, HubHalfStarts::Context{photos, [this] { return halves(); }, [] {},
                                                          [this](std::exception_ptr failure) -> Async<void> {
                                                              co_await starts.handleFailure(failure);
                                                          }}};
    HubStartGuard guard{HubStartGuard::Context{photos, &conditions, &chain,
                                               []() -> Async<void> { co_return; }, [] { return false; }}};
    HubStartSequence starts{startsContext()};
    HubIntakeReview intake{loop, intakeContext()};
    HubItemActions actions{loop, actionsContext()};

    ~Wired() {
        loop.run(actions.shutdown());
        loop.run(intake.shutdown());
        loop.run(halfStarts.shutdown());
        loop.run(chain.shutdown());
    }

    HubItemLists items() const {
        HubItemLists lists{photos->current(), videos->current(), {}, {}};
        for (const auto* state : {&lists.photo, &lists.video}) {
            lists.session.insert(lists.session.end(), state->items.begin(), state->items.end());
        }
        return lists;
    }
    std::vector<HubHalf> halves() const {
        return {{UploadMediaKind::photo, photos->current()}, {UploadMediaKind::video, videos->current()}};
    }
    HubStartSequence::Context startsContext() {
        HubStartSequence::Context context;
        context.photos = photos;
        context.videos = videos;
        context.conditions = &conditions;
        context.interruption = &interruption;
        context.chain = &chain;
        context.halfStarts = &halfStarts;
        context.startGuard = &guard;
        context.owner = [] { return std::shared_ptr<void>(); };
        context.merged = [this] { return photos->current(); };
        context.halves = [this] {
            return HubReconnection::Session{photos->current(), videos->current(), {}, true, true};
        };
        context.inSession = [](const UploadQueueState&) { return true; };
        context.arm = [] {};
        context.prepareConnection = [](bool) {};
        context.stopPolling = [] {};
        context.changed = [] {};
        return context;
    }
    HubIntakeReview::Context intakeContext() {
        HubIntakeReview::Context context;
        context.photos = photos;
        context.videos = videos;
        context.mirror = mirror;
        context.batches = &batches;
        context.conditions = &conditions;
        context.files = &files;
        context.removal = &removal;
        context.chain = &chain;
        context.preferences = std::make_shared<InMemoryUploadPreferences>();
        context.owner = [] { return std::shared_ptr<void>(); };
        context.items = [this] { return items(); };
        context.hidden = [] { return std::vector<UploadItem>{}; };
        context.track = [](const UploadQueueState&, const UploadQueueState&) {};
        context.offersAutoStart = [] { return false; };
        context.beginSession = [this](const std::string& label, UploadSource source) {
            batches.begin(label, source, photos->current(), videos->current());
        };
        context.marksGone = [] {};
        context.events = [] { return std::optional<Channel<TransferEvent>>(); };
        context.changed = [] {};
        context.progressed = [] {};
        context.reviewed = [this](HubIntakeReview::Flags flags) -> Async<void> {
            log.push_back(std::string("added again") + (flags.start ? ", start" : ""));
            co_return;
        };
        return context;
    }
    HubItemActions::Context actionsContext() {
        HubItemActions::Context context;
        context.photos = photos;
        context.videos = videos;
        context.labels = labels;
        context.conditions = &conditions;
        context.chain = &chain;
        context.files = &files;
        context.removal = &removal;
        context.halfStarts = &halfStarts;
        context.startGuard = &guard;
        context.starts = &starts;
        context.intake = &intake;
        context.owner = [] { return std::shared_ptr<void>(); };
        context.items = [this] { return items(); };
        context.halves = [this] { return halves(); };
        context.arm = [] {};
        context.showItemInFolder = [this](const std::string& path) { log.push_back("shown " + path); };
        context.refreshBlock = [] {};
        context.dropLabels = [] {};
        context.recheckStorage = [] {};
        context.changed = [] {};
        return context;
    }

    // A real file for the entry, known to its half.
    std::string fileOf(const std::string& id) {
        const auto path = dir / (id + (id.rfind("video-", 0) == 0 ? ".mp4" : ".jpg"));
        testing::writeText(path, "x");
        onDisk.insert(path);
        (id.rfind("video-", 0) == 0 ? static_cast<testing::FakeHalfScript&>(*videos)
                                    : static_cast<testing::FakeHalfScript&>(*photos))
            .setPath(id, path);
        return path;
    }
    std::string run(Async<void> work) {
        std::string failure;
        loop.run([&]() -> Async<void> {
            try {
                co_await std::move(work);
            } catch (const std::exception& error) {
                failure = error.what();
            }
        });
        return failure;
    }
};

TEST(HubItemActions, AnEntryOfItsHalfsCurrentBatchIsRetriedByTheHalfAnOlderOneIsAddedAgain) {
    Wired w;
    w.photos->publish(halfState("b2", {hubItem("p-old", "b1", UploadItemStatus::failed),
                                       hubItem("p-now", "b2", UploadItemStatus::failed)}));
    w.fileOf("p-now");
    const auto old = w.fileOf("p-old");
    EXPECT_EQ(w.run(w.actions.retry("p-now")), "");
    EXPECT_EQ(w.photos->callsOf("retry p-now"), 1);
    EXPECT_EQ(w.photos->callsOf("prepare"), 0);
    EXPECT_EQ(w.run(w.actions.retry("p-old")), "");
    EXPECT_EQ(w.photos->callsOf("retry p-old"), 0) << "an older batch is not the half's to retry";
    EXPECT_EQ(w.photos->callsOf("removeMany p-old"), 1);
    EXPECT_EQ(w.photos->callsOf("prepare " + old), 1);
}

TEST(HubItemActions, AnEntryWhoseFileIsGoneIsMarkedMissingAndTheCommandFailsWithItsName) {
    Wired w;
    w.photos->publish(halfState("b2", {hubItem("p-now", "b2", UploadItemStatus::failed),
                                       hubItem("p-old", "b1", UploadItemStatus::failed),
                                       hubItem("p-shown", "b2", UploadItemStatus::success)}));
    w.photos->setPath("p-now", w.dir / "gone.jpg");
    w.photos->setPath("p-old", w.dir / "gone-too.jpg");
    w.photos->setPath("p-shown", w.dir / "also-gone.jpg");
    EXPECT_EQ(w.run(w.actions.retry("p-now")), HubItemFiles::missingFileMessage("p-now.jpg"));
    EXPECT_EQ(w.run(w.actions.retry("p-old")), HubItemFiles::missingFileMessage("p-old.jpg"));
    EXPECT_EQ(w.run(w.actions.reveal("p-shown")), HubItemFiles::missingFileMessage("p-shown.jpg"));
    EXPECT_EQ(w.actions.missing(), (std::set<std::string>{"p-now", "p-old", "p-shown"}));
    EXPECT_EQ(w.photos->callsOf("retry"), 0);
    EXPECT_TRUE(w.log.empty()) << "nothing is shown";
    w.actions.keepOnly({"p-old", "p-other"});
    EXPECT_EQ(w.actions.missing(), (std::set<std::string>{"p-old"}));
    const auto shown = w.fileOf("p-shown");
    EXPECT_EQ(w.run(w.actions.reveal("p-shown")), "");
    EXPECT_EQ(w.log, (std::vector<std::string>{"shown " + shown}));
}

TEST(HubItemActions, EndedEntriesAddedAgainStartOnlyWhenNothingWaitsReadyAndTheirGoneFilesAreMarked) {
    for (const bool readyWaits : {false, true}) {
        Wired w;
        auto entries = std::vector{hubItem("p1", "b1", UploadItemStatus::failed),
                                   hubItem("p2", "b1", UploadItemStatus::cancelled)};
        if (readyWaits) {
            entries.push_back(hubItem("p3", "b1", UploadItemStatus::ready));
        }
        w.photos->publish(halfState("b1", entries));
        const auto kept = w.fileOf("p1");
        w.photos->setPath("p2", w.dir / "gone.jpg");
        EXPECT_EQ(w.run(w.actions.requeue({"p1", "p2"})), "") << readyWaits;
        EXPECT_EQ(w.photos->callsOf("prepare " + kept), 1) << readyWaits;
        EXPECT_EQ(w.actions.missing(), (std::set<std::string>{"p2"})) << readyWaits;
        EXPECT_EQ(w.log, (std::vector<std::string>{readyWaits ? "added again" : "added again, start"}))
            << readyWaits;
    }
}

TEST(HubItemActions, ANudgeStartsAVideoHalfOrAPhotoHalfWithFilesCutOffAndResumesAnyOtherPhotoHalf) {
    struct Case {
        const char* name;
        HubHalf half;
        std::vector<std::string> photoCalls;
        std::vector<std::string> videoCalls;
    };
    const Case cases[] = {
        {"video", {UploadMediaKind::video, halfState("v1", {})}, {}, {"start"}},
        {"photo cut off",
         {UploadMediaKind::photo, halfState("b1", {hubItem("p1", "b1", UploadItemStatus::interrupted)})},
         {"start"},
         {}},
        {"photo", {UploadMediaKind::photo, halfState("b1", {})}, {"resume"}, {}},
    };
    for (const auto& c : cases) {
        Wired w;
        w.photos->fail("resume", std::make_exception_ptr(std::runtime_error("no")));
        EXPECT_EQ(w.run(w.actions.nudge({c.half})), "") << c.name << ": a nudge never fails";
        EXPECT_EQ(w.photos->calls(), c.photoCalls) << c.name;
        EXPECT_EQ(w.videos->calls(), c.videoCalls) << c.name;
    }
}

} // namespace
} // namespace korvane
