/*
 * Pins the words, icon, tone, tip, cause and action that a file's row shows for its status. Small
 * helpers adjust fixture items, rowStatus turns an item and four flags into a row, and describe
 * flattens that row to one line for comparison with a table. A second table runs failure texts
 * through both rowStatus and attentionGroups, once with the text alone and once with a typed
 * cause, to keep the row and its group in agreement. The last test covers the missing-file message
 * and the check for a video being prepared.
 */
#include "KorvaneUploadText/UploadAttentionGroups.h"
#include "KorvaneUploadText/UploadRowStatus.h"
#include "UploadPresenterFixtures.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing::presenter;
using UploadPresenter::RowStatus;
using S = UploadItemStatus;

namespace {

// A row as one line: label, icon, tone, then whatever of progress, tip, cause and action it has.
std::string describe(const RowStatus& row) {
    // The label, icon and tone are written for any row; the optional parts below appear only when
    // set. An expected line without a tip, cause or action therefore also proves that the row has
    // none.
    std::string text =
        row.label + " | " + std::string(rawValue(row.icon)) + " " + std::string(rawValue(row.tone));
    // A sending row shows its figure twice, in the label and as the bar's value, as in "40% | bar
    // accent 40%", so a mismatch between the two would show.
    if (row.progress) {
        text += " " + std::to_string(*row.progress) + "%";
    }
    if (row.tip) {
        text += " | tip " + *row.tip;
    }
    if (row.cause) {
        text += " | cause " + *row.cause;
    }
    // The action is written as its raw id with the label in brackets, for instance retry[Retry],
    // which checks both the id and the button's words.
    if (row.action) {
        text += " | " + std::string(rawValue(row.action->id)) + "[" + row.action->label + "]";
    }
    return text;
}

// The four switches passed to rowStatus, in the order of its parameters. They default to false, so
// a table entry names only those it turns on; designated initializers must keep this order.
struct Flags {
    bool complete = false, earlier = false, onHold = false, holding = false;
};

// Works on its own copy of the item and sets the stage even when none is given, so leaving it out
// clears any stage the item had.
UploadItem withProgress(UploadItem item, int progress, std::optional<UploadItemStage> stage = std::nullopt) {
    item.progress = progress;
    item.stage = stage;
    return item;
}

// Marks the file as missing but leaves its status and error alone, which lets the table check that
// missing takes precedence over both.
UploadItem gone(UploadItem item) {
    item.missing = true;
    return item;
}

// Has a success status, so only the flag separates it from a plainly uploaded photo.
UploadItem unconfirmedPhoto() {
    UploadItem photo = item("s", S::success);
    photo.unconfirmed = true;
    return photo;
}

// Also a success, but acknowledged at the transfer level only. Once the upload is complete the row
// still reads Uploaded, with a tip that it was not checked.
UploadItem transferAcked() {
    UploadItem photo = item("s", S::success);
    photo.ack = UploadAck::transfer;
    return photo;
}

// Passing nullopt removes the error, which the cases for failures without any text rely on.
UploadItem erred(UploadItem item, std::optional<std::string> error) {
    item.error = std::move(error);
    return item;
}

// Compares whole rows, so a stray tip or button fails a case just as a wrong label does. The
// entries that differ in a single flag or number belong together: they show where one wording
// gives way to the next.
TEST(UploadRowStatus, WordsEveryStatus) {
    // Missing wins over the on-hold flag and over the error text, and such a row offers no button.
    // A photo changes from a bar at 98 to Finishing at 99, while a video at 99 keeps its bar until
    // its stage is finalizing. A video with no stage counts as sending.
    const struct {
        const char* name;
        UploadItem item;
        // The complete flag decides whether an unconfirmed or unchecked success is mentioned at
        // all; before that it reads as plain Uploaded. Holding removes the button from failed,
        // cancelled and unconfirmed rows. The earlier flag turns Retry into Upload Again, and that
        // button stays even while holding.
        Flags flags;
        // A skipped row takes its tip from the skip reason. Duplicates are worded differently for
        // photos and videos, and an error text saying the file was uploaded from this computer
        // replaces that tip, whatever its letter case. With no reason and a missing file, the tip
        // falls back to the file being unreadable.
        const char* row;
    } cases[] = {
        {"ready", item("r", S::ready), {}, "Ready | circle muted"},
        {"ready on hold",
         item("r", S::ready),
         {.onHold = true},
         "On hold | pause-circle warning | tip Not enough storage"},
        {"a ready file that went missing",
         gone(item("r", S::ready)),
         {.onHold = true},
         "Failed | alert warning | cause No longer on the card or disk — reconnect it, then retry"},
        {"an earlier missing file",
         gone(failed("f", "timed out")),
         {.complete = true, .earlier = true},
         "Failed | alert warning | cause No longer on the card or disk — reconnect it, then upload again"},
        {"waiting photo", item("q", S::queued), {}, "Waiting | clock muted"},
        {"waiting video",
         video("q", S::queued),
         {},
         "Waiting | clock muted | tip Videos upload one at a time."},
        {"preparing video",
         withProgress(video("v", S::uploading), 0, UploadItemStage::extractingAudio),
         {},
         "Preparing… | spinner accent | tip Reading the video and its audio before sending. This reads the "
         "whole clip."},
        {"finalizing video",
         withProgress(video("v", S::uploading), 100, UploadItemStage::finalizing),
         {},
         "Finishing… | spinner accent"},
        {"video without a stage",
         withProgress(video("v", S::uploading), 40),
         {},
         "40% | bar accent 40% | tip Large videos report progress in steps."},
        {"video sending",
         withProgress(video("v", S::uploading), 99, UploadItemStage::uploading),
         {},
         "99% | bar accent 99% | tip Large videos report progress in steps."},
        {"photo at 98", withProgress(item("p", S::uploading), 98), {}, "98% | bar accent 98%"},
        {"photo at 99", withProgress(item("p", S::uploading), 99), {}, "Finishing… | spinner accent"},
        {"photo at 100", withProgress(item("p", S::uploading), 100), {}, "Finishing… | spinner accent"},
        {"unconfirmed while the batch runs", unconfirmedPhoto(), {}, "Uploaded | check accent"},
        {"unconfirmed once complete",
         unconfirmedPhoto(),
         {.complete = true},
         "Not confirmed | alert warning | cause Sent, but not in your library yet | upload-again[Upload "
         "Again]"},
        {"unconfirmed while holding",
         unconfirmedPhoto(),
         {.complete = true, .holding = true},
         "Not confirmed | alert warning | cause Sent, but not in your library yet"},
        {"unconfirmed earlier while holding",
         unconfirmedPhoto(),
         {.complete = true, .earlier = true, .holding = true},
         "Not confirmed | alert warning | cause Sent, but not in your library yet | upload-again[Upload "
         "Again]"},
        {"unchecked",
         transferAcked(),
         {.complete = true},
         "Uploaded | check accent | tip Not checked: Korvane couldn’t confirm it’s in your library"},
        {"unchecked while running", transferAcked(), {}, "Uploaded | check accent"},
        {"confirmed", item("s", S::success), {.complete = true}, "Uploaded | check accent"},
        {"failed",
         failed("f", "read ECONNRESET"),
         {},
         "Failed | alert warning | cause Couldn’t connect — the network dropped while sending | "
         "retry[Retry]"},
        {"failed without text",
         erred(item("f", S::failed), std::nullopt),
         {},
         "Failed | alert warning | cause Something went wrong — Copy Error has the details | retry[Retry]"},
        {"failed while holding",
         failed("f", "read ECONNRESET"),
         {.holding = true},
         "Failed | alert warning | cause Couldn’t connect — the network dropped while sending"},
        {"failed earlier",
         failed("f", "read ECONNRESET"),
         {.complete = true, .earlier = true},
         "Failed | alert warning | cause Couldn’t connect — the network dropped while sending | "
         "upload-again[Upload Again]"},
        {"cancelled", item("c", S::cancelled), {}, "Cancelled | slash muted | retry[Retry]"},
        {"cancelled while holding", item("c", S::cancelled), {.holding = true}, "Cancelled | slash muted"},
        {"interrupted without text",
         item("i", S::interrupted),
         {},
         "Interrupted | pause-circle warning | cause Interrupted — starts over from the beginning when you "
         "retry | "
         "retry[Retry]"},
        {"interrupted with its own text",
         erred(item("i", S::interrupted), "Paused because you signed out"),
         {.earlier = true, .holding = true},
         "Interrupted | pause-circle warning | cause Paused when you signed out | upload-again[Upload "
         "Again]"},
        {"already in this upload",
         skipped("k", UploadSkipReason::queued),
         {},
         "Already in this upload | copy muted | tip Already added to this upload"},
        {"duplicate video",
         skipped("k", UploadSkipReason::duplicate, UploadMediaKind::video),
         {},
         "Already in Korvane | check muted | tip Same name and size as a video in your library"},
        {"sent from here before",
         erred(skipped("k", UploadSkipReason::duplicate),
               "This photo was already UPLOADED FROM THIS computer."),
         {},
         "Already in Korvane | check muted | tip Uploaded from this computer before"},
        {"duplicate photo without text",
         skipped("k", UploadSkipReason::duplicate),
         {},
         "Already in Korvane | check muted | tip Same name and capture time as a photo in your library"},
        {"unsupported",
         skipped("k", UploadSkipReason::unsupported),
         {},
         "Can’t upload | slash muted | tip Korvane doesn’t accept this file type"},
        {"too large",
         skipped("k", UploadSkipReason::tooLarge),
         {},
         "Can’t upload | slash muted | tip Larger than the 100 GB upload limit"},
        {"in a hidden folder",
         skipped("k", UploadSkipReason::hidden),
         {},
         "Can’t upload | slash muted | tip Korvane doesn’t upload files in hidden folders"},
        {"unreadable",
         skipped("k", UploadSkipReason::unreadable),
         {},
         "Can’t upload | slash muted | tip The file couldn’t be read"},
        {"skipped for no reason, file gone",
         gone(skipped("k", std::nullopt)),
         {},
         "Can’t upload | slash muted | tip The file couldn’t be read"},
    };
    for (const auto& c : cases) {
        const auto& f = c.flags;
        // The four flags are plain bools side by side, so swapping two would still compile; only
        // the table would notice.
        EXPECT_EQ(describe(UploadPresenter::rowStatus(c.item, f.complete, f.earlier, f.onHold, f.holding)),
                  c.row)
            << c.name;
    }
}

// Each kind of failure as a half hands its row over, its text with the cause it knew: the row and
// the group at the top of a finished upload say what they said when the cause was read off the
// text, and the cause the row carries is the one they read.
TEST(UploadRowStatus, EachFailureKindReadsAsBeforeFromTheCauseItsRowCarries) {
    using C = UploadFailureCause;
    struct Case {
        // Set on one of the two copies only; the other has to reach the same words from its text.
        C cause;
        // The closed and signout causes come with interrupted items, the others with failed ones.
        S status;
        const char* error; // the words the half gave the row
        // Heading of the attention group, shorter than the row's own sentence below.
        const char* title;
        // Full sentence that the row gives as its cause.
        const char* words;
    };
    // Closed appears twice because two different texts must lead to the same words. In the size
    // entry, 107374182400 bytes is 100 × 1024³, which the row words as 100 GB.
    const std::vector<Case> cases{
        {C::network, S::failed, "Connection dropped; reconnecting\u2026", "Couldn\u2019t connect",
         "Couldn\u2019t connect \u2014 the network dropped while sending"},
        {C::server, S::failed, "Couldn't write to /IMG_0001.JPG: the server ended the SFTP channel",
         "Upload server problem",
         "Korvane\u2019s upload server didn\u2019t answer as expected \u2014 retry in a while"},
        {C::missing, S::failed, "ENOENT: no such file or directory", "No longer on the card or disk",
         "No longer on the card or disk \u2014 reconnect it, then retry"},
        {C::storage, S::failed, "Only 2 GB of storage remain", "Not enough storage",
         "Not enough storage left on your account"},
        {C::format, S::failed, "Unsupported video type: .mkv", "File type not accepted",
         "Korvane doesn\u2019t accept this file type"},
        {C::size, S::failed, "Video exceeds the 107374182400 byte limit", "Too large",
         "Larger than the 100 GB upload limit"},
        {C::changed, S::failed, "The file changed while uploading", "Changed while sending",
         "The file changed or couldn\u2019t be read while sending"},
        {C::switched, S::failed, "Video upload stopped because the session or environment changed.",
         "Stopped when you switched accounts", "Stopped when you switched accounts or servers"},
        {C::closed, S::interrupted, "Upload interrupted", "Interrupted",
         "Interrupted \u2014 starts over from the beginning when you retry"},
        {C::closed, S::interrupted, "Interrupted when Korvane closed. Retry to upload it again.",
         "Interrupted", "Interrupted \u2014 starts over from the beginning when you retry"},
        {C::signout, S::interrupted, "Paused because this account signed out.", "Paused when you signed out",
         "Paused when you signed out"},
        {C::other, S::failed, "Korvane returned no data", "Something went wrong",
         "Something went wrong \u2014 Copy Error has the details"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.error);
        // The first copy keeps only the text. The second is made from it before the cause is set,
        // so the two differ in nothing else.
        UploadItem told = erred(item("p", test.status), test.error);
        UploadItem typed = told;
        typed.cause = test.cause;
        for (const UploadItem& row : {told, typed}) {
            SCOPED_TRACE(row.cause ? "with its cause" : "by its text alone");
            // Complete is true and the rest false: a finished upload whose row is neither from an
            // earlier one nor held back.
            EXPECT_EQ(UploadPresenter::rowStatus(row, true, false, false, false).cause, test.words);
            // The added success must not form a group of its own, so exactly one group is
            // expected, the one for the failed or interrupted item.
            const auto groups =
                UploadPresenter::attentionGroups(state(UploadPhase::completed, {row, item("s", S::success)}),
                                                 std::nullopt, std::nullopt, UploadText::locale());
            // Stops before groups[0] is read from an empty list. It leaves the whole test, so the
            // remaining causes are not run either.
            ASSERT_EQ(groups.size(), 1u);
            EXPECT_EQ(groups[0].title, test.title);
        }
    }

    // A text that names no cause reads as the one its row carries.
    UploadItem dropped = erred(item("p", S::failed), "The operation couldn\u2019t be completed");
    // This text matches no known failure, so without a typed cause the row falls back to the
    // general wording.
    EXPECT_EQ(UploadPresenter::rowStatus(dropped, true, false, false, false).cause,
              "Something went wrong \u2014 Copy Error has the details");
    // The text stays the same and only the cause is added, which shows that the typed cause
    // decides the words here.
    dropped.cause = C::network;
    EXPECT_EQ(UploadPresenter::rowStatus(dropped, true, false, false, false).cause,
              "Couldn\u2019t connect \u2014 the network dropped while sending");
}

TEST(UploadRowStatus, MissingFileMessageAndPreparingTest) {
    EXPECT_EQ(UploadPresenter::missingFileMessage("IMG_0001.CR3"),
              "“IMG_0001.CR3” is no longer on the card or disk.");
    // The 51-character name is cut to 40: its first 20 characters, an ellipsis and its last 19.
    // Cutting in the middle keeps the number and extension that tell camera files apart.
    EXPECT_EQ(UploadPresenter::missingFileMessage("A_folder_of_photos_from_the_long_trip_2024_0001.CR3"),
              "“A_folder_of_photos_f…_trip_2024_0001.CR3” is no longer on the card or disk.");
    // The next three checks share the probing stage and vary the rest: it takes a video that is
    // uploading, so a queued video and an uploading photo are both refused.
    EXPECT_TRUE(UploadPresenter::isPreparingVideo(
        withProgress(video("v", S::uploading), 0, UploadItemStage::probing)));
    EXPECT_FALSE(
        UploadPresenter::isPreparingVideo(withProgress(video("v", S::queued), 0, UploadItemStage::probing)));
    EXPECT_FALSE(UploadPresenter::isPreparingVideo(
        withProgress(item("p", S::uploading), 0, UploadItemStage::probing)));
    EXPECT_EQ(fromRawValue<UploadPresenter::RowIcon>("pause-circle"), UploadPresenter::RowIcon::pauseCircle);
    EXPECT_EQ(rawValue(UploadPresenter::RowActionID::cancel), "cancel");
}

} // namespace
