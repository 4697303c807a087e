/*
 * Checks how a past upload group is worded: its title, time, summary of counts, outcome and tone,
 * and the label for uploading it again. A table of count combinations fixes which outcome wins
 * when several apply.
 */
#include "KorvaneUploadText/UploadEarlierPresentation.h"
#include "KorvaneUploadText/UploadText.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

const Text::Locale& en() {
    return UploadText::locale();
}

// Cancelled is optional so that a missing count and a count of zero can both be tested. Label and
// start time are fixed, which leaves the counts to decide the wording.
UploadHistoryGroup group(int uploaded, int already, int attention,
                         std::optional<int> cancelled = std::nullopt, int unrecorded = 0) {
    UploadHistoryGroup g;
    g.label = "Trip";
    g.startedAt = "2026-03-01T08:15:30Z";
    g.uploaded = uploaded;
    g.alreadyInKorvane = already;
    g.attention = attention;
    g.cancelled = cancelled;
    g.unrecorded = unrecorded;
    return g;
}

TEST(EarlierPresentation, WordsTheCountsAndTheOutcome) {
    using UploadPresenter::StatusTone;
    struct Case {
        UploadHistoryGroup group;
        std::string summary, outcome;
        StatusTone tone;
    };
    // Attention wins over every other outcome, then unrecorded uploads, then completed ones.
    // Cancelling is named only when nothing was uploaded: 5 uploaded with 2 cancelled still reads
    // as complete. Zero cancelled reads the same as no count. The summary leaves out zero counts
    // other than uploaded, and does not mention cancelled or unrecorded files.
    for (const Case& c : std::vector<Case>{
             {group(0, 0, 0), "0 uploaded", "Nothing to upload", StatusTone::muted},
             {group(0, 2, 0), "0 uploaded · 2 already in Korvane", "Nothing new", StatusTone::accent},
             {group(0, 2, 1), "0 uploaded · 2 already in Korvane · 1 need attention",
              "1 file needs attention", StatusTone::warning},
             {group(1200, 0, 3, 4), "1,200 uploaded · 3 need attention", "3 files need attention",
              StatusTone::warning},
             {group(5, 0, 0, 2), "5 uploaded", "Upload complete", StatusTone::accent},
             {group(5, 0, 0, std::nullopt, 2), "5 uploaded", "Uploaded, not yet recorded",
              StatusTone::warning},
             {group(5, 0, 1, std::nullopt, 2), "5 uploaded · 1 need attention", "1 file needs attention",
              StatusTone::warning},
             {group(0, 0, 0, 2), "0 uploaded", "Upload cancelled", StatusTone::muted},
             {group(0, 0, 0, 0), "0 uploaded", "Nothing to upload", StatusTone::muted},
         }) {
        UploadPresenter::EarlierPresentation p =
            UploadPresenter::earlier(c.group, en(), Text::TimeZone::utc());
        EXPECT_EQ(p.title, "Trip");
        EXPECT_EQ(p.time, "08:15");
        EXPECT_EQ(p.summary, c.summary);
        EXPECT_EQ(p.outcome, c.outcome);
        EXPECT_EQ(p.tone, c.tone);
    }
    // A start time that cannot be parsed empties only the time, while the outcome is still worked
    // out from the counts.
    UploadHistoryGroup bad = group(1, 0, 0);
    bad.startedAt = "yesterday";
    EXPECT_EQ(UploadPresenter::earlier(bad, en(), Text::TimeZone::utc()).time, "");
    EXPECT_EQ(UploadPresenter::earlier(bad, en(), Text::TimeZone::utc()).outcome, "Upload complete");
}

TEST(EarlierPresentation, AgainLabel) {
    // One file takes the singular, and larger counts are grouped by the locale.
    EXPECT_EQ(UploadPresenter::againLabel(1, en()), "Upload Again 1 File");
    EXPECT_EQ(UploadPresenter::againLabel(1500, en()), "Upload Again 1,500 Files");
}

} // namespace
