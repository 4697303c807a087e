/*
 * Checks how the text of a failed upload is sorted into a cause, and how the table that remembers
 * earlier answers is kept within bounds. The rules are tried in order and a text that matches none
 * becomes other. The remembered answers outlive a single call and are shared between threads, so
 * the second test does not assume an empty table at its start.
 */
#include "KorvaneTransfer/presentation/UploadPresenterErrorCause.h"

#include <gtest/gtest.h>
#include <thread>

using namespace korvane;
using UploadPresenter::ErrorCause;

namespace {

TEST(UploadPresenterClassify, FirstMatchingRuleInOrderIgnoringCase) {
    // Several texts fit two rules and so fix their order: a dropped connection that mentions
    // ENOENT is missing, not network, and an interruption by closing wins over a socket hang up.
    // "Upload interrupted" counts as closed only without further words after it.
    const std::pair<const char*, ErrorCause> cases[] = {
        {"Upload interrupted", ErrorCause::closed},
        {"Upload interrupted by the server", ErrorCause::other},
        {"Interrupted when Korvane closed. Retry to upload it again.", ErrorCause::closed},
        {"Connection dropped: ENOENT", ErrorCause::missing},
        {"Part 12 failed with status 503", ErrorCause::network},
        {"Part 3 failed with status 403", ErrorCause::network},
        {"Part 3 failed with status 404", ErrorCause::other},
        {"SIGNED OUT", ErrorCause::signout},
        {"unsupported Video Type", ErrorCause::format},
        {"Paused because this account signed out.", ErrorCause::signout},
        {"The session or environment changed", ErrorCause::switched},
        {"Storage quota exceeded", ErrorCause::storage},
        {"File exceeds size limit", ErrorCause::size},
        {"The file changed while uploading", ErrorCause::changed},
        {"read ECONNRESET", ErrorCause::network},
        {"The app closed; connection timed out", ErrorCause::network},
        {"Interrupted when Korvane closed after socket hang up", ErrorCause::closed},
        {"does not exist after a timed out read", ErrorCause::missing},
        {"Permission denied", ErrorCause::other},
        {"", ErrorCause::other},
    };
    for (const auto& [text, cause] : cases) {
        EXPECT_EQ(UploadPresenter::classify(text), cause) << text;
    }
    // Nine is also the number of causes other than the fallback that occur in the table above.
    EXPECT_EQ(UploadPresenter::errorRules().size(), 9u);
}

TEST(UploadPresenterClassify, TheAnswerTableIsEmptiedWhenFull) {
    // Far beyond the table's bound, from several threads at once; answers never change.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Four threads with 3,000 different texts each make 12,000 entries, so the table has to be
        // emptied at least once while others are using it. t is captured by value because the loop
        // goes on changing it.
        threads.emplace_back([t] {
            for (int i = 0; i < 3'000; ++i) {
                const std::string text = "read ECONNRESET #" + std::to_string(t) + "-" + std::to_string(i);
                // A failed ASSERT returns from this lambda only, ending one thread's work and not
                // the test.
                ASSERT_EQ(UploadPresenter::classify(text), ErrorCause::network);
                ASSERT_EQ(UploadPresenter::classify("Permission denied"), ErrorCause::other);
            }
        });
    }
    // Joining comes before the count is read, and a thread destroyed while still joinable would
    // end the program.
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_LE(UploadPresenter::detail::cachedCauseCount(), 10'000u);

    std::string last;
    // Naming each filler after the current count makes it a new text, so every pass adds one
    // entry. Were new texts not stored, this loop would not end.
    while (UploadPresenter::detail::cachedCauseCount() < 10'000) {
        last = "filler " + std::to_string(UploadPresenter::detail::cachedCauseCount());
        UploadPresenter::classify(last);
    }
    UploadPresenter::classify(last); // already known: nothing is stored
    EXPECT_EQ(UploadPresenter::detail::cachedCauseCount(), 10'000u);
    // The first unknown text to meet a full table clears it and is then stored itself, which
    // leaves a count of 1.
    EXPECT_EQ(UploadPresenter::classify("one text more"), ErrorCause::other);
    EXPECT_EQ(UploadPresenter::detail::cachedCauseCount(), 1u);
}

} // namespace
