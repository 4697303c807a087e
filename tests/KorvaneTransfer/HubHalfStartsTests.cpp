/*
 * Runs starts on a fake photo half and an invented video half through HubHalfStarts and reads the
 * order of events from one shared log. onBoth() asks a callback for an operation per half, runs
 * them side by side and then decides where a failure goes: a photo half's refusal is thrown to the
 * caller, any other failure is handed to the owner's halfFailed(). startIfReady() covers the photo
 * half alone and throws its failure to the caller in either case.
 */
#include "Base/FindError.h"
#include "Concurrency/TestLoop.h"
#include "Concurrency/TurnSignal.h"
#include "KorvaneTransfer/errors/UploadFailure.h"
#include "KorvaneTransfer/hub/HubHalfStarts.h"
#include "testing/transfer/FakeTransferHalves.h"
#include "testing/transfer/TransferStates.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace korvane {
namespace {

using testing::halfState;
using HalfOperation = HubHalfStarts::HalfOperation;

// The owner keeps a reference to this struct and the starts are given the owner, so both are
// declared last and the struct has to stay where it was built. The steps and the owner write to
// the same log, which makes their order comparable.
struct Wired {
    TestLoop loop;
    std::shared_ptr<testing::FakePhotoHalf> photos = std::make_shared<testing::FakePhotoHalf>();
    std::vector<HubHalf> halves{{UploadMediaKind::photo, halfState("b1", {})},
                                {UploadMediaKind::video, halfState("v1", {})}};
    std::vector<std::string> log;
    struct Owner : HubHalfStarts::Owner {
        explicit Owner(Wired& wired)
            : wired(wired) {}
        std::vector<HubHalf> halves() override { return wired.halves; }
        void changed() override { wired.log.push_back("changed"); }
        // An exception_ptr can only be read by rethrowing it. The prefix marks the line so that
        // the tests can pick these out of the log.
        Async<void> halfFailed(std::exception_ptr failure) override {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& error) {
                wired.log.push_back(std::string("stop rules: ") + error.what());
            }
            co_return;
        }
        Wired& wired;
    } owner{*this};
    HubHalfStarts starts{loop, HubHalfStarts::Context{photos}, owner};

    // Returns an operation that runs later, so it captures name and gate by value; references to
    // the parameters would dangle by then. A failing step logs its end before it throws, so "ends"
    // does not mean that it succeeded.
    HalfOperation step(std::string name, std::shared_ptr<TurnSignal> gate = {}, bool fails = false) {
        return [this, name, gate, fails]() -> Async<void> {
            log.push_back(name + " starts");
            if (gate) {
                co_await gate->wait();
            }
            log.push_back(name + " ends");
            if (fails) {
                throw UploadFailure(name + " failed");
            }
        };
    }
};

TEST(HubHalfStarts, BothHalvesRunAtOnceAndTheOutcomeComesOnceBothEnded) {
    Wired w;
    auto gate = std::make_shared<TurnSignal>();
    auto both = spawn(w.loop, [&]() -> Async<void> {
        // Only the photo step gets a gate. If the halves ran one after the other, the video step
        // could not log anything until the gate opened.
        co_await w.starts.onBoth(
            [&](UploadMediaKind kind, const UploadQueueState&) -> std::optional<HalfOperation> {
                return kind == UploadMediaKind::photo ? w.step("photo", gate) : w.step("video");
            });
    });
    w.loop.runUntilIdle();
    // Neither "photo ends" nor "changed" may be here yet: the owner hears of a change only after
    // the slower half is through.
    EXPECT_EQ(w.log, (std::vector<std::string>{"photo starts", "video starts", "video ends"}))
        << "the video half does not wait for the photo half";
    gate->open();
    w.loop.run(both);
    EXPECT_EQ(w.log.back(), "changed");
}

TEST(HubHalfStarts, ARefusalIsPassedOnWhicheverHalfFailedFirstOtherFailuresGoToTheStopRules) {
    struct Case {
        const char* name;
        bool photoFails;
        bool photoRefuses;
        bool videoFails;
        bool halfLeftAlone;
        const char* thrown; // what reaches the caller, or none
        const char* stopRules;
    };
    // The third and fourth rows differ only in the photo half's refusal. It turns a failure for
    // the stop rules into one thrown to the caller, and the video's failure is then reported
    // nowhere. Without a refusal, one failure is reported even when both halves failed.
    const Case cases[] = {
        {"nothing fails", false, false, false, false, nullptr, nullptr},
        {"the video fails", false, false, true, false, nullptr, "stop rules: video failed"},
        {"both fail, no refusal: the photo's first", true, false, true, false, nullptr,
         "stop rules: photo failed"},
        {"the photo half refuses, the video failed too", true, true, true, false, "CheckRefusal", nullptr},
        {"a half left alone runs nothing", false, false, true, true, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        Wired w;
        w.photos->refusals = {c.photoRefuses};
        std::string thrown;
        w.loop.run([&]() -> Async<void> {
            try {
                co_await w.starts.onBoth(
                    [&](UploadMediaKind kind, const UploadQueueState&) -> std::optional<HalfOperation> {
                        if (kind == UploadMediaKind::video) {
                            if (c.halfLeftAlone) {
                                // The row that gets here also asks for a failing video, so an
                                // operation run by mistake would show up as a stop rule line.
                                return std::nullopt;
                            }
                            return w.step("video", nullptr, c.videoFails);
                        }
                        return w.step("photo", nullptr, c.photoFails);
                    });
            } catch (const CheckRefusal&) {
                thrown = "CheckRefusal";
            }
        });
        // A std::string must not be built from a null pointer, so a row that expects no exception
        // is compared with an empty string.
        EXPECT_EQ(thrown, c.thrown ? c.thrown : "") << c.name;
        std::vector<std::string> stops;
        for (const auto& line : w.log) {
            // Searching backwards from position 0 can match only at the very start, which makes
            // this a prefix test.
            if (line.rfind("stop rules", 0) == 0) {
                stops.push_back(line);
            }
        }
        EXPECT_EQ(stops, c.stopRules ? std::vector<std::string>{c.stopRules} : std::vector<std::string>{})
            << c.name;
        if (c.halfLeftAlone) {
            EXPECT_EQ(std::count(w.log.begin(), w.log.end(), "video starts"), 0) << c.name;
        }
    }
}

TEST(HubHalfStarts, AFailedPhotoStartIsARefusalOnlyWhileTheHalfRefusesToStart) {
    for (const bool refuses : {true, false}) {
        Wired w;
        w.photos->refusals = {refuses};
        // Kept outside the coroutine so that the failure can be examined after the loop has run.
        std::exception_ptr failure;
        w.loop.run([&]() -> Async<void> {
            try {
                co_await w.starts.startIfReady(w.step("photo", nullptr, true));
            } catch (...) {
                failure = std::current_exception();
            }
        });
        ASSERT_TRUE(failure);
        if (refuses) {
            const auto* refusal = findError<CheckRefusal>(failure);
            ASSERT_NE(refusal, nullptr);
            // The wrapped failure must stay reachable, since the refusal alone does not tell what
            // went wrong.
            EXPECT_NE(findError<UploadFailure>(refusal->cause()), nullptr) << "the refusal keeps its cause";
        } else {
            // The same failing step comes through unwrapped when the half does not refuse.
            EXPECT_EQ(findError<CheckRefusal>(failure), nullptr);
            EXPECT_NE(findError<UploadFailure>(failure), nullptr);
        }
    }
}

} // namespace
} // namespace korvane
