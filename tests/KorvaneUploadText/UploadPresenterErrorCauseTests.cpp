/*
 * Checks how an upload's error text becomes a cause, and how a cause becomes the title and
 * sentence a person reads. `classify` tries its rules in order and remembers its answers in a
 * table shared by the whole process, so two tests drive that table from many threads and one of
 * them pushes it past its bound. `FriendlyError` builds on `classify`, and `errorCause` weighs an
 * item's status and missing flag before its text. Because the table outlives a test, counts of its
 * entries depend on what ran earlier.
 */
#include "KorvaneTransfer/status/UploadStatePredicates.h"
#include "KorvaneUploadText/UploadPresenterErrorCause.h"
#include "UploadPresenterFixtures.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace korvane;
using namespace korvane::testing::presenter;
using UploadPresenter::ErrorCause;

namespace {

TEST(UploadPresenterClassify, FirstMatchingRuleInOrderIgnoringCase) {
    // Several texts fit more than one rule and so pin the order. "Connection dropped: ENOENT" is
    // `missing` although a dropped connection alone is `network`, and "closed after socket hang
    // up" is `closed` although the hang-up alone is `network`. Others pin how narrow a rule is:
    // status 403 and 503 count as `network` but 404 does not, and "Upload interrupted" stops
    // matching once more words follow it. Moving a rule can change these answers without any
    // pattern changing.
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
        // The SFTP connection's words for a host that answered wrongly over a sound connection.
        {"Couldn't write to /a.jpg: the server sent an SFTP packet of 4294967295 bytes", ErrorCause::server},
        {"Couldn't write to /a.jpg: the server answered an SFTP request it was not sent", ErrorCause::server},
        {"Couldn't write to /a.jpg: the server ended the SFTP channel", ErrorCause::server},
        {"Couldn't open /a.jpg: the server left SFTP requests unanswered for 120 seconds",
         ErrorCause::server},
        {"could not start the SFTP subsystem: the server's SFTP version packet is cut short",
         ErrorCause::server},
        {"Connection dropped; the server closed the connection", ErrorCause::network},
    };
    for (const auto& [text, cause] : cases) {
        EXPECT_EQ(UploadPresenter::classify(text), cause) << text;
    }
    // `other` is what remains when no rule matches, so it needs no rule of its own. A new rule has
    // to change this number and should bring its own rows above.
    EXPECT_EQ(UploadPresenter::errorRules().size(), 10u);
}

TEST(UploadPresenterClassify, TheAnswerTableIsEmptiedWhenFull) {
    // Far beyond the table's bound, from several threads at once; answers never change.
    std::vector<std::thread> threads;
    // Four threads with 3,000 texts each make 12,000 different texts, 2,000 more than the table
    // may hold, so it has to be emptied while the other threads are still reading and writing.
    for (int t = 0; t < 4; ++t) {
        // `t` is captured by value because the loop goes on changing its own copy while the thread
        // runs.
        threads.emplace_back([t] {
            for (int i = 0; i < 3'000; ++i) {
                const std::string text = "read ECONNRESET #" + std::to_string(t) + "-" + std::to_string(i);
                ASSERT_EQ(UploadPresenter::classify(text), ErrorCause::network);
                // This text is repeated on purpose: it is usually answered from the table, and it
                // must get the same answer again after the table was emptied.
                ASSERT_EQ(UploadPresenter::classify("Permission denied"), ErrorCause::other);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_LE(UploadPresenter::detail::cachedCauseCount(), 10'000u);

    std::string last;
    // The text is built from the current count, so each stored answer raises the count and makes
    // the next text a new one. The loop ends exactly at 10,000; it would not end if new texts were
    // no longer stored.
    while (UploadPresenter::detail::cachedCauseCount() < 10'000) {
        last = "filler " + std::to_string(UploadPresenter::detail::cachedCauseCount());
        UploadPresenter::classify(last);
    }
    UploadPresenter::classify(last); // already known: nothing is stored
    EXPECT_EQ(UploadPresenter::detail::cachedCauseCount(), 10'000u);
    // The first unknown text to meet a full table empties it and is then stored itself, which
    // leaves a count of 1, not 0 or 10,001.
    EXPECT_EQ(UploadPresenter::classify("one text more"), ErrorCause::other);
    EXPECT_EQ(UploadPresenter::detail::cachedCauseCount(), 1u);
}

TEST(UploadPresenterClassify, SixteenThreadsShareTheAnswerTable) {
    // Shared texts that every thread asks for, and texts only one thread sees; run under
    // ThreadSanitizer this shows the table is touched only under its lock.
    const std::pair<std::string, ErrorCause> shared[] = {
        {"Connection dropped: ENOENT", ErrorCause::missing},
        {"Part 12 failed with status 503", ErrorCause::network},
        {"Upload interrupted", ErrorCause::closed},
        {"Permission denied", ErrorCause::other},
    };
    // The threads add up mismatches here and the test asserts once after joining them, so a
    // failure is one number and no thread stops early.
    std::atomic<int> wrong = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 400; ++i) {
                // The index cycles through the four shared texts, so each thread asks for each of
                // them 100 times in 400 rounds, in step with the others' requests.
                const auto& [text, cause] = shared[static_cast<std::size_t>(i) % std::size(shared)];
                wrong += UploadPresenter::classify(text) != cause;
                const std::string own =
                    "Storage quota exceeded on thread " + std::to_string(t) + " #" + std::to_string(i);
                wrong += UploadPresenter::classify(own) != ErrorCause::storage;
                // Runs the same text through the constructor as well, which must reach the same
                // cause as the direct call just before it.
                wrong += UploadPresenter::FriendlyError(std::optional<std::string>(own)).cause !=
                         ErrorCause::storage;
            }
        });
    }
    // Joining comes before the checks because the threads hold references to `shared` and `wrong`,
    // and because destroying a `std::thread` that is still joinable ends the program.
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_LE(UploadPresenter::detail::cachedCauseCount(), 10'000u);
}

TEST(UploadPresenterFriendlyError, EveryCauseHasItsTitleAndSentence) {
    const struct {
        ErrorCause cause;
        const char* title;
        const char* text;
    } cases[] = {
        {ErrorCause::network, "Couldn\u2019t connect",
         "Couldn\u2019t connect \u2014 the network dropped while sending"},
        {ErrorCause::server, "Upload server problem",
         "Korvane\u2019s upload server didn\u2019t answer as expected \u2014 retry in a while"},
        {ErrorCause::missing, "No longer on the card or disk",
         "No longer on the card or disk \u2014 reconnect it, then retry"},
        {ErrorCause::storage, "Not enough storage", "Not enough storage left on your account"},
        {ErrorCause::format, "File type not accepted", "Korvane doesn\u2019t accept this file type"},
        {ErrorCause::size, "Too large", "Larger than the 100 GB upload limit"},
        {ErrorCause::changed, "Changed while sending",
         "The file changed or couldn\u2019t be read while sending"},
        {ErrorCause::switched, "Stopped when you switched accounts",
         "Stopped when you switched accounts or servers"},
        {ErrorCause::closed, "Interrupted",
         "Interrupted \u2014 starts over from the beginning when you retry"},
        {ErrorCause::signout, "Paused when you signed out", "Paused when you signed out"},
        {ErrorCause::other, "Something went wrong", "Something went wrong \u2014 Copy Error has the details"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UploadPresenter::friendlyText(c.cause).title, c.title);
        EXPECT_EQ(UploadPresenter::friendlyText(c.cause).text, c.text);
        // `title` is a second way to the same words, so it is held to the same row as
        // `friendlyText`.
        EXPECT_EQ(UploadPresenter::title(c.cause), c.title);
    }
    const UploadPresenter::FriendlyError dropped(std::optional<std::string>("socket hang up"));
    EXPECT_EQ(dropped.cause, ErrorCause::network);
    EXPECT_EQ(dropped.title, "Couldn\u2019t connect");
    // No text, or an empty one, is `other` and is never classified.
    const std::size_t before = UploadPresenter::detail::cachedCauseCount();
    // The count is compared with `before` and not with a fixed number, because the table still
    // holds whatever earlier tests in this process stored.
    EXPECT_EQ(UploadPresenter::FriendlyError(std::nullopt).cause, ErrorCause::other);
    EXPECT_EQ(UploadPresenter::FriendlyError(std::optional<std::string>("")).cause, ErrorCause::other);
    EXPECT_EQ(UploadPresenter::detail::cachedCauseCount(), before);
}

TEST(UploadPresenterErrorCause, ByStatusMissingFileAndText) {
    using S = UploadItemStatus;
    // Takes the item by value, so the flag is set on a copy and the row's builder call stays
    // readable in place.
    const auto gone = [](UploadItem item) {
        item.missing = true;
        return item;
    };
    UploadItem interrupted = item("i", S::interrupted);
    UploadItem emptyError = failed("e", "");
    // The missing flag decides first for ready, uploading and failed items: a failed one with
    // "timed out" is `missing`, not `network`. Skipped, cancelled and successful items have no
    // cause even when their file is gone. A failed or interrupted item without a usable text still
    // gets `other`, so it is not left without an explanation.
    const struct {
        UploadItem item;
        std::optional<ErrorCause> cause;
    } cases[] = {
        {item("r", S::ready), std::nullopt},
        {item("q", S::queued), std::nullopt},
        {item("u", S::uploading), std::nullopt},
        {item("s", S::success), std::nullopt},
        {gone(item("r", S::ready)), ErrorCause::missing},
        {gone(item("u", S::uploading)), ErrorCause::missing},
        {gone(failed("f", "timed out")), ErrorCause::missing},
        {gone(skipped("k", UploadSkipReason::unreadable)), std::nullopt},
        {gone(item("c", S::cancelled)), std::nullopt},
        {gone(item("s", S::success)), std::nullopt},
        {failed("f", "read ETIMEDOUT"), ErrorCause::network},
        {emptyError, ErrorCause::other},
        {interrupted, ErrorCause::other},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(errorCause(c.item), c.cause) << c.item.id << " " << rawValue(c.item.status);
    }
}

} // namespace
