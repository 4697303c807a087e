/*
 * Checks how the hub's single visible state is composed from the halves' merged state and the
 * hub's own facts about the session, its conditions and the settings. Facts of a session pass
 * through only when there is a session and it has entries or an add is under way; the preferences
 * do not depend on that. The storage shown is chosen separately by its own rule.
 */
#include "KorvaneTransfer/hub/HubMergedState.h"
#include "testing/transfer/TransferStates.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using testing::halfState;
using testing::hubItem;

// The id, source and start time are fixed, so the tests vary just the label and the sidecar count.
HubSession sessionNamed(std::optional<std::string> label, int ignoredSidecars = 0) {
    HubSession session;
    session.id = "run-1";
    session.label = std::move(label);
    session.source = UploadSource::folder;
    session.startedAt = "2026-03-01T08:00:00.000Z";
    session.ignoredSidecars = ignoredSidecars;
    return session;
}

TEST(HubMergedState, TheSessionsFactsShowOnlyWhileItHasEntriesOrFilesAreBeingAdded) {
    HubConditions conditions;
    conditions.stopped = UploadStop{UploadStopReason::network, "gone", true};
    conditions.checkFailed = HubCheckFailure{"no answer", {"/a.jpg"}};
    const auto pausedPhoto = halfState("b1", {}, UploadPhase::paused, false, true);
    struct Case {
        const char* name;
        bool hasSession;
        bool hasItems;
        bool intakeBusy;
        bool expectFacts;
    };
    // The conditions are the same in each case, so a stop that is absent from the result was
    // hidden by the session rule. The last case has both entries and a busy intake and still shows
    // no facts, as it has no session.
    const Case cases[] = {
        {"a session with entries", true, true, false, true},
        {"a session while files are added", true, false, true, true},
        {"an empty session", true, false, false, false},
        {"no session", false, true, true, false},
    };
    for (const auto& c : cases) {
        const auto session = sessionNamed("Card", 2);
        // Inputs holds pointers to the session, conditions and photo state, so these must outlive
        // the compose call.
        HubMergedState::Inputs inputs;
        inputs.session = c.hasSession ? &session : nullptr;
        inputs.conditions = &conditions;
        inputs.photo = &pausedPhoto;
        inputs.intakeBusy = c.intakeBusy;
        inputs.interruption = UploadInterruption::relaunch;
        inputs.duplicateCheckUnavailable = true;
        auto merged = halfState("b1", c.hasItems ? std::vector{hubItem("p1", "b1", UploadItemStatus::ready)}
                                                 : std::vector<UploadItem>{});
        // Without a batch id of its own in the merged state, run-1 can only come from the session.
        merged.currentBatchId.reset();
        const auto m = HubMergedState::compose(merged, inputs);
        // Reviewing follows the intake alone and is true even without a session.
        EXPECT_EQ(m.reviewing, c.intakeBusy) << c.name;
        EXPECT_EQ(m.stopped.has_value(), c.expectFacts) << c.name;
        EXPECT_EQ(m.blocked.has_value(), c.expectFacts) << c.name;
        EXPECT_EQ(m.label, c.expectFacts ? std::optional<std::string>("Card") : std::nullopt) << c.name;
        EXPECT_EQ(m.currentBatchId, c.expectFacts ? std::optional<std::string>("run-1") : std::nullopt)
            << c.name;
        EXPECT_EQ(m.ignoredSidecars, c.expectFacts ? std::optional<int>(2) : std::nullopt) << c.name;
        EXPECT_EQ(m.interruption.has_value(), c.expectFacts) << c.name;
        EXPECT_EQ(m.duplicateCheckUnavailable, c.expectFacts) << c.name;
    }
}

TEST(HubMergedState, AnEmptyLabelAndNoSidecarsAreLeftOutTheSettingsAlwaysShow) {
    HubConditions conditions;
    const auto photo = halfState("b1", {});
    const auto session = sessionNamed("");
    HubMergedState::Inputs inputs;
    inputs.session = &session;
    inputs.conditions = &conditions;
    inputs.photo = &photo;
    inputs.preferences = UploadPreferences(3, true, true);
    inputs.concurrencyLive = false;
    const auto m =
        HubMergedState::compose(halfState("b1", {hubItem("p1", "b1", UploadItemStatus::ready)}), inputs);
    // An empty label and a sidecar count of 0 become unset values, so a reader need not treat them
    // as special.
    EXPECT_EQ(m.label, std::nullopt);
    EXPECT_EQ(m.ignoredSidecars, std::nullopt);
    EXPECT_EQ(m.source, UploadSource::folder);
    EXPECT_EQ(m.preferences, UploadPreferences(3, true, true));
    EXPECT_EQ(m.concurrencyLive, std::optional<bool>(false));
    // False is shown above; with true, and no entries, the field stays unset.
    inputs.concurrencyLive = true;
    EXPECT_EQ(HubMergedState::compose(halfState("b1", {}), inputs).concurrencyLive, std::nullopt);
}

TEST(HubMergedState, TheStorageShownIsTheHalvesAnswerElseAnAccountQuota) {
    const UploadStorage answered{10, 100};
    const UploadStorage account{20, 200};
    struct Case {
        const char* name;
        std::optional<UploadStorage> answered;
        std::optional<TransferHubAccount> account;
        std::optional<UploadStorage> expected;
    };
    // An answer of 10 and 100 wins over the account's 20 and 200. A second number of 0 means the
    // account has no quota, so {20, 0} shows nothing.
    const Case cases[] = {
        {"the halves answered", answered, TransferHubAccount{"u1", account}, answered},
        {"the account's quota", std::nullopt, TransferHubAccount{"u1", account}, account},
        {"an account without a quota", std::nullopt, TransferHubAccount{"u1", UploadStorage{20, 0}},
         std::nullopt},
        {"an account without storage", std::nullopt, TransferHubAccount{"u1", std::nullopt}, std::nullopt},
        {"signed out", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HubMergedState::storage(c.answered, c.account), c.expected) << c.name;
    }
}

} // namespace
} // namespace korvane
