/*
 * Builds the hub's working objects in one struct that is also the owner most of them call back. A
 * test sets up the fake halves, drives one of the objects through run or the loop, then reads the
 * outcome from the halves and from log. Members are built in the order they are declared, and the
 * contexts copy shared pointers from members above them, so a member must stay below what its
 * context copies. Contexts, owner references and lambdas point into this very object, so it must
 * not be copied or moved. One override here answers each owner interface that declares the same
 * function.
 */
#pragma once

#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneTransfer/hub/HubAfterChange.h"
#include "KorvaneTransfer/hub/HubIntakeReview.h"
#include "KorvaneTransfer/hub/HubItemActions.h"
#include "KorvaneTransfer/hub/HubStartSequence.h"
#include "KorvaneUploadText/UploadNoteText.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"
#include "testing/transfer/FakeTransferHalves.h"
#include "testing/transfer/TransferStates.h"

#include <set>
#include <string>
#include <vector>

namespace korvane::testing {

// The hub's objects wired together as the hub wires them, on fake halves whose entries are all the
// session's; the files on disk are the paths in `onDisk`. What they tell the owner goes to `log`.
struct HubWiring : HubAfterChange::Owner,
                   HubItemActions::Owner,
                   HubRemoval::Owner,
                   HubHalfStarts::Owner,
                   HubStartGuard::Owner,
                   HubIntakeReview::Owner {
    // Declared first and so destroyed last: the clock, the labels, the chain and the objects
    // further down are all built on it.
    TestLoop loop;
    ManualClock clock{loop.settler()};
    testing::TemporaryDirectory dir;
    std::shared_ptr<testing::FakePhotoHalf> photos = std::make_shared<testing::FakePhotoHalf>();
    std::shared_ptr<testing::FakeVideoHalf> videos = std::make_shared<testing::FakeVideoHalf>();
    std::shared_ptr<UploadLabelsStore> labels = std::make_shared<UploadLabelsStore>(
        std::nullopt, std::chrono::milliseconds(250), [](std::exception_ptr) {}, clock, loop);
    std::shared_ptr<HubMirror> mirror = std::make_shared<HubMirror>();
    std::set<std::string> onDisk;
    // With no account, a time fixed at the epoch and a named locale, what the batches derive from
    // these does not vary with the machine or the day.
    HubBatches batches{HubBatches::Context{labels, [] { return std::optional<TransferHubAccount>(); },
                                           [] { return std::chrono::system_clock::time_point(); },
                                           Text::Locale::named("en_US")}};
    HubConditions conditions;
    std::optional<UploadInterruption> interruption;
    // The lambda looks in onDisk at each call, so a path added or erased later in a test counts
    // from then on.
    HubItemFiles files{photos, videos, [this](const std::string& path) { return onDisk.count(path) > 0; }};
    HubRemoval removal{HubRemoval::Context{photos, videos, labels}, *this};
    OperationChain chain{loop};
    std::shared_ptr<InMemoryUploadPreferences> preferences = std::make_shared<InMemoryUploadPreferences>();
    // Entries stand in the order the callbacks came, so a test can compare the whole list and
    // check the order as well as the content.
    std::vector<std::string> log;
    HubHalfStarts halfStarts{loop, HubHalfStarts::Context{photos}, *this};
    HubStartGuard guard{HubStartGuard::Context{photos, &conditions, &chain, uploadWording()}, *this};
    // What the sequence asks of its owner, as the wiring answers it.
    struct StartsOwner : HubStartSequence::Owner {
        explicit StartsOwner(HubWiring& wiring)
            : wiring(wiring) {}
        std::shared_ptr<void> holder() override { return nullptr; }
        // Answers with the photo half alone, where the wiring's own mergedState joins the items of
        // both halves. That difference is possible because the start sequence has an owner object
        // of its own.
        UploadQueueState mergedState() override { return wiring.photos->current(); }
        HubReconnection::Session reconnectionHalves() const override {
            return HubReconnection::Session{
                wiring.photos->current(), wiring.videos->current(), {}, true, true};
        }
        bool inSession(const UploadQueueState&) const override { return true; }
        void armSession() override {}
        void prepareConnection(bool) override {}
        void stopPolling() override {}
        void changed() override {}
        HubWiring& wiring;
    } startsOwner{*this};
    HubStartSequence starts{startsContext(), startsOwner};
    HubIntakeReview intake{loop, intakeContext(), *this};
    HubItemActions actions{loop, actionsContext(), *this};
    HubAfterChange afterChange{afterChangeContext(), *this};

    // Work still under way is ended on the loop while all members are alive. The actions go first
    // because they hold pointers to the intake, the half starts and the chain; the chain goes last
    // because the intake, the start guard and the start sequence point to it too.
    ~HubWiring() {
        loop.run(actions.shutdown());
        loop.run(intake.shutdown());
        loop.run(halfStarts.shutdown());
        loop.run(chain.shutdown());
    }

    // The session list is the photo half's items followed by the video half's, whatever their
    // added times: photos p1 and p2 with video-1 give p1, p2, video-1. Nothing is filtered, as all
    // entries count as the session's.
    HubItemLists sessionItems() const {
        HubItemLists lists{photos->current(), videos->current(), {}, {}};
        for (const auto* state : {&lists.photo, &lists.video}) {
            lists.session.insert(lists.session.end(), state->items.begin(), state->items.end());
        }
        return lists;
    }
    std::vector<HubHalf> sessionHalves() const {
        return {{UploadMediaKind::photo, photos->current()}, {UploadMediaKind::video, videos->current()}};
    }
    HubStartSequence::Context startsContext() {
        return HubStartSequence::Context{
            .photos = photos,
            .videos = videos,
            .conditions = &conditions,
            .interruption = &interruption,
            .chain = &chain,
            .halfStarts = &halfStarts,
            .startGuard = &guard,
            .words = uploadWording(),
        };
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
        context.preferences = preferences;
        context.words = uploadWording();
        return context;
    }
    std::vector<UploadItem> hiddenItems() const override { return {}; }
    void trackStates(const UploadQueueState&, const UploadQueueState&) override {}
    bool offersAutoStart() override { return false; }
    // Logged first, then carried out on the real batches with both halves' states as they are at
    // this moment. A label "Trip" is logged as "session Trip".
    void beginSession(const std::string& label, UploadSource source) override {
        log.push_back("session " + label);
        batches.begin(label, source, photos->current(), videos->current());
    }
    void forgetGoneMarks() override {}
    std::optional<Channel<TransferEvent>> eventStream() override { return std::nullopt; }
    void reviewsSettled() override {}
    void reviewProgressed() override {}
    bool startsAfterReview(HubIntakeReview::Flags) override { return false; }
    // The start flag shows in the text: "reviewed, start" when it is set, "reviewed" when it is
    // not. No start follows from here, so a test checks the flag through the log.
    Async<void> reviewed(HubIntakeReview::Flags flags) override {
        log.push_back(std::string("reviewed") + (flags.start ? ", start" : ""));
        co_return;
    }
    // Goes on to the real start sequence, unlike the stubs around it, so a half's failure gets its
    // full handling. The pointer is taken by value and so lives in the coroutine's frame while the
    // handling is awaited.
    Async<void> halfFailed(std::exception_ptr failure) override { co_await starts.handleFailure(failure); }
    Async<void> reviewReadyAgain() override { co_return; }
    bool blocked() override { return false; }
    HubItemActions::Context actionsContext() {
        return HubItemActions::Context{
            .photos = photos,
            .videos = videos,
            .labels = labels,
            .conditions = &conditions,
            .chain = &chain,
            .files = &files,
            .removal = &removal,
            .halfStarts = &halfStarts,
            .startGuard = &guard,
            .starts = &starts,
            .intake = &intake,
            .words = uploadWording(),
        };
    }
    HubItemLists items() override { return sessionItems(); }
    void armSession() override {}
    void showItemInFolder(const std::string& path) override { log.push_back("shown " + path); }
    void refreshBlock() override {}
    void dropBatchLabels() override {}
    void recheckStorage() override {}
    void changed() override {}

    HubAfterChange::Context afterChangeContext() {
        return HubAfterChange::Context{
            .photos = photos,
            .videos = videos,
            .preferences = preferences,
            .batches = &batches,
            .actions = &actions,
            .halfStarts = &halfStarts,
            .starts = &starts,
            .words = uploadWording(),
        };
    }
    std::shared_ptr<void> holder() override { return nullptr; }
    bool isDisposed() const override { return false; }
    std::vector<HubHalf> halves() override { return sessionHalves(); }
    UploadQueueState mergedState() override {
        auto merged = halfState(photos->current().currentBatchId, sessionItems().session);
        merged.preferences = preferences->get();
        return merged;
    }
    bool keepProjectedBlock(const UploadQueueState&) override { return false; }
    void phaseChanged(const UploadQueueState&) override {}
    // The names are picked by the event's number, so they must stand in the order of the enum, and
    // a new event needs its name added here. The state passed along is not logged.
    void notify(UploadNotificationEvent event, std::optional<UploadQueueState>) override {
        const char* names[] = {"finished", "nothingNew", "needsDecision", "blocked", "stopped"};
        log.push_back(std::string("notice ") + names[static_cast<int>(event)]);
    }
    // Rethrowing is the way to reach the text inside an exception pointer, which must not be null
    // here. A failure "disk full" reported for "start" is logged as "start: disk full".
    void reportError(std::exception_ptr failure, const std::string& what) override {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            log.push_back(what + ": " + error.what());
        }
    }

    // A real file for the entry, known to its half.
    std::string fileOf(const std::string& id) {
        // The id's prefix picks both the extension and, below, the half: "video-7" becomes
        // video-7.mp4 in the video half, "p1" becomes p1.jpg in the photo half.
        const auto path = dir / (id + (id.rfind("video-", 0) == 0 ? ".mp4" : ".jpg"));
        testing::writeText(path, "x");
        // HubItemFiles asks onDisk and not the disk, so without this entry the file just written
        // would count as absent.
        onDisk.insert(path);
        (id.rfind("video-", 0) == 0 ? static_cast<testing::FakeHalfScript&>(*videos)
                                    : static_cast<testing::FakeHalfScript&>(*photos))
            .setPath(id, path);
        return path;
    }
    // Runs the work to its end and answers the text of its failure, or an empty string when it
    // went through. The failure is caught inside the coroutine, so it does not come out of the
    // loop's run and a test can compare it as plain text.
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

} // namespace korvane::testing
