/*
 * Checks how text codes from the video service become typed values: whether a video may be made,
 * why a start was refused, who receives data, how far a job is and why it failed. Codes match
 * exactly, including case, and an unrecognised one falls back to a general value instead of
 * failing. The same code can mean different things by context: feature_disabled hides the gate,
 * turns a refused start into an unavailable gate, and counts as a failure on our side once a job
 * exists.
 */
#include "KorvaneCore/video/VideoDisclosureRecipient.h"
#include "KorvaneCore/video/VideoGenerationGate.h"
#include "KorvaneCore/video/VideoJobFailure.h"
#include "KorvaneCore/video/VideoJobPhase.h"
#include "KorvaneCore/video/VideoStartRefusal.h"

#include <gtest/gtest.h>

using namespace korvane;
using Reason = VideoGenerationGate::Reason;

namespace {

TEST(VideoGenerationGate, ReadsTheServicesAnswer) {
    // The flag outranks the reason, so an available answer stays available even with job_running
    // beside it. When it is false, two codes hide the feature, known reasons block it, and a
    // missing or unknown one blocks it as unavailable.
    const struct {
        bool available;
        std::optional<std::string> reason;
        VideoGenerationGate gate;
    } cases[] = {
        {true, "job_running", VideoGenerationGate::available()},
        {true, std::nullopt, VideoGenerationGate::available()},
        {false, "not_owner", VideoGenerationGate::hidden()},
        {false, "feature_disabled", VideoGenerationGate::hidden()},
        {false, "secret_album", VideoGenerationGate::blocked(Reason::secretJourney)},
        {false, "secret_journey", VideoGenerationGate::blocked(Reason::secretJourney)},
        {false, "daily_limit", VideoGenerationGate::blocked(Reason::dailyLimit)},
        {false, std::nullopt, VideoGenerationGate::blocked(Reason::unavailable)},
        {false, "something_new", VideoGenerationGate::blocked(Reason::unavailable)},
        {false, "NOT_OWNER", VideoGenerationGate::blocked(Reason::unavailable)},
        {false, "Daily_limit", VideoGenerationGate::blocked(Reason::unavailable)},
        {false, " daily_limit", VideoGenerationGate::blocked(Reason::unavailable)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VideoGenerationGate(c.available, c.reason), c.gate) << c.reason.value_or("(none)");
    }
    EXPECT_TRUE(VideoGenerationGate(false, "not_owner").isHidden());
    EXPECT_FALSE(VideoGenerationGate::blocked(Reason::unavailable).isHidden());
    // Equality takes the reason into account; if it didn't, the table above would accept a wrong
    // reason.
    EXPECT_NE(VideoGenerationGate::blocked(Reason::dailyLimit),
              VideoGenerationGate::blocked(Reason::jobRunning));
    EXPECT_EQ(VideoGenerationGate::sentence(Reason::notEnoughPhotos),
              "Add at least 3 photos to make a video.");
    // Only the lookup by code knows secret_album as a second name for secretJourney; the raw value
    // lookup refuses it. The code not_owner gives no reason because it hides the gate rather than
    // blocking it.
    EXPECT_EQ(VideoGenerationGate::reasonFromCode("secret_album"), Reason::secretJourney);
    EXPECT_EQ(VideoGenerationGate::reasonFromRawValue("secret_album"), std::nullopt);
    EXPECT_EQ(VideoGenerationGate::reasonFromCode("not_owner"), std::nullopt);
}

TEST(VideoStartRefusal, ReadsTheRefusalCode) {
    using Kind = VideoStartRefusal::Kind;
    // Codes about the start itself have their own kind, and those shared with the gate are wrapped
    // together with the gate's reason. No code, or one in the wrong case, gives other.
    const struct {
        std::optional<std::string> code;
        VideoStartRefusal refusal;
    } cases[] = {
        {"busy", VideoStartRefusal::of(Kind::busy)},
        {"storage_full", VideoStartRefusal::of(Kind::storageFull)},
        {"disclosure_outdated", VideoStartRefusal::of(Kind::disclosureOutdated)},
        {"feature_disabled", VideoStartRefusal::of(Kind::gate, Reason::unavailable)},
        {"daily_limit", VideoStartRefusal::of(Kind::gate, Reason::dailyLimit)},
        {"secret_album", VideoStartRefusal::of(Kind::gate, Reason::secretJourney)},
        {std::nullopt, VideoStartRefusal::of(Kind::other)},
        {"BUSY", VideoStartRefusal::of(Kind::other)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VideoStartRefusal(c.code), c.refusal) << c.code.value_or("(none)");
    }
}

TEST(VideoDisclosureRecipient, NamesInOrderWithoutRepeatsOrBlanks) {
    // Five ids give three names: the blank and the repeat are dropped, the first appearance sets
    // the order, and an id without a known name is shown as it came.
    EXPECT_EQ(VideoDisclosureRecipient::displayNames({"daytona", "", "anthropic", "daytona", "acme"}),
              (std::vector<std::string>{"Daytona", "Anthropic", "acme"}));
    EXPECT_EQ(VideoDisclosureRecipient::displayName("fish_audio"), "Fish Audio");
}

TEST(VideoJobPhase, ReadsStatusTextsExactly) {
    EXPECT_EQ(videoJobPhase("timed_out"), VideoJobPhase::timedOut);
    EXPECT_FALSE(isActive(VideoJobPhase::timedOut));
    EXPECT_TRUE(isFailure(VideoJobPhase::timedOut));
    EXPECT_EQ(videoJobPhase("TIMED_OUT"), VideoJobPhase::unknown);
    // An unknown status counts as active and not as a failure, so a phase the service adds later
    // reads as a job still running.
    EXPECT_TRUE(isActive(VideoJobPhase::unknown));
    EXPECT_FALSE(isFailure(VideoJobPhase::unknown));
    // The raw value lookup reports an unknown text as none, where videoJobPhase turns it into
    // unknown.
    EXPECT_EQ(videoJobPhaseFromRawValue("TIMED_OUT"), std::nullopt);
    for (auto phase :
         {VideoJobPhase::queued, VideoJobPhase::tagging, VideoJobPhase::canceled, VideoJobPhase::succeeded}) {
        EXPECT_EQ(videoJobPhase(rawValue(phase)), phase);
        // A canceled job is not a failure, although it didn't succeed either.
        EXPECT_FALSE(isFailure(phase));
    }
    EXPECT_TRUE(isActive(VideoJobPhase::generating));
    EXPECT_FALSE(isActive(VideoJobPhase::succeeded));
    EXPECT_TRUE(isFailure(VideoJobPhase::failed));
}

TEST(VideoJobFailure, CategoriesOfErrorCodes) {
    EXPECT_EQ(videoJobFailure("queue_timeout"), VideoJobFailure::ourSide);
    EXPECT_EQ(videoJobFailure("feature_disabled"), VideoJobFailure::ourSide);
    EXPECT_EQ(videoJobFailure("storage_full"), VideoJobFailure::storageFull);
    EXPECT_EQ(videoJobFailure("budget_exhausted"), VideoJobFailure::budgetExhausted);
    EXPECT_EQ(videoJobFailure("content_rejected"), VideoJobFailure::contentRejected);
    // A missing code and an unmatched one share the generic category, so a caller gets a usable
    // category in both cases.
    EXPECT_EQ(videoJobFailure(std::nullopt), VideoJobFailure::generic);
    EXPECT_EQ(videoJobFailure("Storage_full"), VideoJobFailure::generic);
}

} // namespace
