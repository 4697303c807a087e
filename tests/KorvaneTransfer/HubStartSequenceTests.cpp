/*
 * Checks the order of steps when the hub starts, resumes, pauses or meets a failure. `Wired` joins
 * the real sequence, guard and half starts to fake halves and answers their owner calls itself, so
 * a test can read the outcome from the conditions, the log and the calls each half received. The
 * static decisions are tested first, on plain states. The later tests publish half states, run one
 * step to its end and then compare.
 */
#include "Concurrency/TestLoop.h"
#include "KorvaneTransfer/errors/UploadFailure.h"
#include "KorvaneTransfer/hub/HubStartSequence.h"
#include "KorvaneUploadText/UploadNoteText.h"
#include "testing/transfer/FakeTransferHalves.h"
#include "testing/transfer/TransferStates.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace korvane {
namespace {

using testing::halfState;
using testing::hubItem;
using OnResume = HubStartSequence::OnResume;

// The sequence on fake halves whose states are the session's, with the objects it drives.
struct Wired : HubStartSequence::Owner {
    // The order of the members matters: the half starts, the guard and the sequence are given
    // addresses of members or owners declared above them, and the sequence needs the other two. As
    // those addresses point into this object, it must not be moved or copied once built.
    TestLoop loop;
    std::shared_ptr<testing::FakePhotoHalf> photos = std::make_shared<testing::FakePhotoHalf>();
    std::shared_ptr<testing::FakeVideoHalf> videos = std::make_shared<testing::FakeVideoHalf>();
    HubConditions conditions;
    std::optional<UploadInterruption> interruption;
    OperationChain chain{loop};
    std::optional<UploadBlock> blocked;
    bool armed = false;
    std::vector<std::string> log;
    HubReconnection::Session session() const {
        return HubReconnection::Session{photos->current(), videos->current(), {}, true, true};
    }
    // What the halves' starts and the guard ask, as the hub answers it.
    struct PartsOwner : HubHalfStarts::Owner, HubStartGuard::Owner {
        explicit PartsOwner(Wired& wired)
            : wired(wired) {}
        // Built from the fakes at each call, so a state published by a test, even in the middle of
        // a step, is seen the next time the halves are asked for.
        std::vector<HubHalf> halves() override {
            return {{UploadMediaKind::photo, wired.photos->current()},
                    {UploadMediaKind::video, wired.videos->current()}};
        }
        void changed() override {}
        // `sequence` is declared after this owner and does not exist yet while the owner is built.
        // It may be used here because a half can only fail once a test runs a step, when all
        // members are ready.
        Async<void> halfFailed(std::exception_ptr failure) override {
            co_await wired.sequence.handleFailure(std::move(failure));
        }
        Async<void> reviewReadyAgain() override { co_return; }
        // Answers from the same `blocked` that `mergedState` puts into the merged state, so the
        // guard and the sequence cannot disagree about a block.
        bool blocked() override { return wired.blocked.has_value(); }
        Wired& wired;
    } partsOwner{*this};
    HubHalfStarts halfStarts{loop, HubHalfStarts::Context{photos}, partsOwner};
    HubStartGuard guard{HubStartGuard::Context{photos, &conditions, &chain, uploadWording()}, partsOwner};
    HubStartSequence sequence{HubStartSequence::Context{photos, videos, &conditions, &interruption, &chain,
                                                        &halfStarts, &guard, uploadWording()},
                              *this};

    std::shared_ptr<void> holder() override { return nullptr; }
    // Holds the photo half's entries only, under the fixed batch "b1", and takes the block from
    // the test. The video half's entries do not show up here; they are read through `halves` and
    // `session`.
    UploadQueueState mergedState() override {
        auto merged = halfState("b1", photos->current().items);
        merged.blocked = blocked;
        return merged;
    }
    HubReconnection::Session reconnectionHalves() const override { return session(); }
    // "b1" is the session's batch. A test publishes a half under "b2" to make it look as if the
    // half has moved on to something else.
    bool inSession(const UploadQueueState& state) const override {
        return state.currentBatchId == std::optional<std::string>("b1");
    }
    void armSession() override { armed = true; }
    // The flag is turned into two different log words, so a test can tell an automatic preparation
    // from an ordinary one.
    void prepareConnection(bool automatic) override {
        log.push_back(automatic ? "ready for the network" : "ready");
    }
    void stopPolling() override { log.push_back("no polling"); }
    void changed() override { log.push_back("changed"); }

    // Returns the failure's text, or an empty string when the step finished, so comparing with ""
    // checks that nothing was thrown. Taking the step by reference into the coroutine works
    // because `loop.run` returns before `step` goes out of scope.
    std::string run(std::function<Async<void>()> step) {
        std::string failure;
        loop.run([&]() -> Async<void> {
            try {
                co_await step();
            } catch (const std::exception& error) {
                failure = error.what();
            }
        });
        return failure;
    }
};

TEST(HubStartSequence, AResumeResumesAHalfPausedOrCutOffStartsOneWithReadyFilesAndLeavesTheRest) {
    struct Case {
        const char* name;
        UploadQueueState half;
        OnResume expected;
    };
    const auto ready = hubItem("p1", "b1", UploadItemStatus::ready);
    // Being paused, pausing or having a file cut off is decided before readiness: a paused half
    // without files still gives `resumeThenStart`. Ready files alone give `start`, and a half with
    // neither is left.
    const Case cases[] = {
        {"nothing ready", halfState("b1", {hubItem("p1", "b1", UploadItemStatus::success)}), OnResume::leave},
        {"ready files", halfState("b1", {ready}), OnResume::start},
        {"paused", halfState("b1", {ready}, UploadPhase::idle, false, true), OnResume::resumeThenStart},
        {"paused with nothing ready", halfState("b1", {}, UploadPhase::paused), OnResume::resumeThenStart},
        {"pausing", halfState("b1", {ready}, UploadPhase::pausing), OnResume::resumeThenStart},
        {"a file cut off", halfState("b1", {hubItem("p1", "b1", UploadItemStatus::interrupted)}),
         OnResume::resumeThenStart},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HubStartSequence::onResume(c.half), c.expected) << c.name;
    }
}

TEST(HubStartSequence, ThePhotoHalfIsResumedUnlessPausedByItselfOrTheUserOrAlreadySending) {
    const auto sending = hubItem("p1", "b1", UploadItemStatus::uploading);
    // An uploading entry is not enough to count as sending, and neither is the running phase: both
    // together are needed, as the third check shows. The second argument is the user's pause,
    // which rules out a resume by itself.
    EXPECT_TRUE(HubStartSequence::resumesPhoto(halfState("b1", {sending}), false));
    EXPECT_TRUE(HubStartSequence::resumesPhoto(halfState("b1", {}, UploadPhase::running), false))
        << "running with nothing being sent";
    EXPECT_FALSE(HubStartSequence::resumesPhoto(halfState("b1", {sending}, UploadPhase::running), false));
    EXPECT_FALSE(HubStartSequence::resumesPhoto(halfState("b1", {}, UploadPhase::idle, false, true), false));
    EXPECT_FALSE(HubStartSequence::resumesPhoto(halfState("b1", {}), true));
}

TEST(HubStartSequence, AFailureStopsTheQueueWhenTheStopRulesKnowItAndIsPassedOnOtherwise) {
    struct Case {
        const char* name;
        std::exception_ptr failure;
        bool pausedByUser;
        bool videoOpen;
        const char* passedOn;
        std::optional<UploadStopReason> stop;
        int videoPauses;
    };
    // The refusal wraps the failure that caused it, and the text passed on is that inner
    // "blocked".
    const auto refusal =
        std::make_exception_ptr(CheckRefusal(std::make_exception_ptr(UploadFailure("blocked"))));
    // Built from a text alone, so the credentials reason expected below can only come from what
    // the text says.
    const auto credentials =
        std::make_exception_ptr(UploadFailure("All configured authentication methods failed"));
    const auto unknown = std::make_exception_ptr(UploadFailure("The moon is full"));
    // The cases fix the order of the decisions. A refusal comes first and is passed on even after
    // the user's pause. Then the pause swallows other failures without recording a stop. Only
    // after that do the stop rules look at the failure, and one they do not know is thrown again.
    // A null `passedOn` means that nothing is thrown.
    const Case cases[] = {
        {"a refusal is passed on", refusal, false, true, "blocked", std::nullopt, 0},
        {"a refusal is passed on after the user's pause too", refusal, true, true, "blocked", std::nullopt,
         0},
        {"after the user's pause nothing happens", credentials, true, true, nullptr, std::nullopt, 0},
        {"a failure the rules know not", unknown, false, true, "The moon is full", std::nullopt, 0},
        {"a known stop pauses a video half with files", credentials, false, true, nullptr,
         UploadStopReason::credentials, 1},
        {"a known stop leaves an idle video half", credentials, false, false, nullptr,
         UploadStopReason::credentials, 0},
    };
    for (const auto& c : cases) {
        Wired w;
        w.conditions.pausedByUser = c.pausedByUser;
        // One queued file is what makes the video half worth pausing; with an empty list the stop
        // is recorded but no pause is sent.
        w.videos->publish(
            halfState("b1", c.videoOpen ? std::vector{hubItem("video-1", "b1", UploadItemStatus::queued)}
                                        : std::vector<UploadItem>{}));
        const auto failure = w.run([&]() -> Async<void> { co_await w.sequence.handleFailure(c.failure); });
        EXPECT_EQ(failure, c.passedOn ? c.passedOn : "") << c.name;
        EXPECT_EQ(w.conditions.stopped.has_value(), c.stop.has_value()) << c.name;
        if (c.stop && w.conditions.stopped) {
            EXPECT_EQ(w.conditions.stopped->reason, *c.stop) << c.name;
            EXPECT_EQ(w.conditions.stopped->detail, "All configured authentication methods failed") << c.name;
        }
        EXPECT_EQ(w.videos->callsOf("pause"), c.videoPauses) << c.name;
    }
}

TEST(HubStartSequence, AStartForgetsTheLastStopAndPauseAndStartsEachHalfWithFilesOpen) {
    Wired w;
    w.conditions.stopped = UploadStop{UploadStopReason::network, "gone", true};
    w.conditions.pausedByUser = true;
    w.interruption = UploadInterruption::signOut;
    w.photos->publish(halfState("b1", {hubItem("p1", "b1", UploadItemStatus::queued)}));
    // Its only file is already sent, so this half has nothing open and must get no start, while
    // the queued photo gets one.
    w.videos->publish(halfState("b1", {hubItem("video-1", "b1", UploadItemStatus::success)}));
    EXPECT_EQ(w.run([&]() -> Async<void> { co_await w.sequence.start(false, false, false); }), "");
    EXPECT_FALSE(w.conditions.stopped);
    EXPECT_FALSE(w.conditions.pausedByUser);
    EXPECT_FALSE(w.interruption);
    EXPECT_TRUE(w.armed);
    EXPECT_EQ(w.photos->callsOf("start"), 1);
    EXPECT_EQ(w.videos->callsOf("start"), 0) << "a half with nothing open is left alone";
    // Polling ends before the connection is prepared, and the comparison of the whole log fixes
    // that order.
    EXPECT_EQ(w.log, (std::vector<std::string>{"no polling", "ready"}));
}

TEST(HubStartSequence, AStartOrAResumeIsRefusedWithTheBlocksWordsWhileABlockStands) {
    for (const bool resume : {false, true}) {
        Wired w;
        // The reason is left at its default, and the expected text requires that default to be
        // storage.
        w.blocked = UploadBlock{};
        // Set beforehand so that the test notices a start that clears the pause before it looks at
        // the block.
        w.conditions.pausedByUser = true;
        w.photos->publish(halfState("b1", {hubItem("p1", "b1", UploadItemStatus::ready)}));
        EXPECT_EQ(w.run([&]() -> Async<void> { co_await w.sequence.start(resume, false, false); }),
                  HubConditions::refusalText(UploadBlockReason::storage, uploadWording()))
            << resume;
        EXPECT_TRUE(w.conditions.pausedByUser) << "a refused start changes nothing";
        EXPECT_EQ(w.photos->callsOf("start"), 0) << resume;
    }
}

TEST(HubStartSequence, AResumeStartsWhatIsReadyAfterAPausedHalfResumedOnlyWhenItIsStillTheSessions) {
    for (const bool stillTheSessions : {true, false}) {
        Wired w;
        w.photos->publish(
            halfState("b1", {hubItem("p1", "b1", UploadItemStatus::ready)}, UploadPhase::idle, false, true));
        w.videos->publish(halfState("b1", {hubItem("video-1", "b1", UploadItemStatus::ready)}));
        // Stands for what the photo half looks like once resumed: no longer paused, with a ready
        // file, in the session's batch or in another.
        w.photos->onCall("resume", [&] {
            w.photos->publish(
                halfState(stillTheSessions ? "b1" : "b2", {hubItem("p1", "b1", UploadItemStatus::ready)}));
        });
        EXPECT_EQ(w.run([&]() -> Async<void> { co_await w.sequence.start(true, false, true); }), "");
        // The state is asked for again after the resume, because the one read before is out of
        // date by then. Under "b1" the ready file is started; under "b2" the sequence stops after
        // "state". The video half was never paused, so it is started without a resume in both
        // rounds.
        EXPECT_EQ(w.photos->calls(), stillTheSessions ? (std::vector<std::string>{"resume", "state", "start"})
                                                      : (std::vector<std::string>{"resume", "state"}));
        EXPECT_EQ(w.videos->calls(), (std::vector<std::string>{"start"})) << "a ready half is started";
        EXPECT_EQ(w.log.back(), "ready for the network");
    }
}

TEST(HubStartSequence, ThePausePausesTheHalvesThatAreSendingAndHoldsTheQueue) {
    struct Case {
        const char* name;
        bool photoActive;
        UploadItemStatus video;
        int photoPauses;
        int videoPauses;
    };
    // The photo half keeps an uploading file and the running phase in all cases, so its active
    // flag alone decides. The video half goes by its file: a cut off one is still open and gets a
    // pause, a sent one does not.
    const Case cases[] = {
        {"both sending", true, UploadItemStatus::uploading, 1, 1},
        {"a video cut off", false, UploadItemStatus::interrupted, 0, 1},
        {"nothing open", false, UploadItemStatus::success, 0, 0},
    };
    for (const auto& c : cases) {
        Wired w;
        w.photos->publish(halfState("b1", {hubItem("p1", "b1", UploadItemStatus::uploading)},
                                    UploadPhase::running, c.photoActive));
        w.videos->publish(halfState("b1", {hubItem("video-1", "b1", c.video)}));
        EXPECT_EQ(w.run([&]() -> Async<void> { co_await w.sequence.pause(); }), "") << c.name;
        // Holds for the last case too, where no half is paused: the user's wish is recorded
        // whether or not something was being sent.
        EXPECT_TRUE(w.conditions.pausedByUser) << c.name;
        EXPECT_EQ(w.photos->callsOf("pause"), c.photoPauses) << c.name;
        EXPECT_EQ(w.videos->callsOf("pause"), c.videoPauses) << c.name;
        EXPECT_EQ(w.log, (std::vector<std::string>{"ready", "changed"})) << c.name;
    }
}

} // namespace
} // namespace korvane
