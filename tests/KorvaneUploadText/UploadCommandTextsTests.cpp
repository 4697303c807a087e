/*
 * Checks the texts around an upload's commands: the menus of a queue row and of an earlier upload,
 * the prompts before cancelling or removing, the failure titles and notices, and the web addresses
 * of the user's pages. Each test passes plain values to the command functions and compares what
 * comes back, so the tests share no state and can run in any order. Row menus are flattened to one
 * string, which makes the order and the separators part of what is compared.
 */
#include "KorvaneUploadText/UploadCommandTexts.h"
#include "KorvaneUploadText/UploadText.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::UploadPresenter;
using namespace korvane::UploadPresenter::Commands;

namespace {

UploadItem item(UploadItemStatus status, bool missing = false,
                std::optional<std::string> error = std::nullopt) {
    UploadItem i;
    i.id = "i";
    i.name = "IMG_0001.JPG";
    i.status = status;
    i.missing = missing;
    i.error = std::move(error);
    return i;
}

RowStatus withAction(std::optional<RowActionID> id) {
    RowStatus status;
    if (id) {
        status.action = RowAction{*id, "x"};
    }
    return status;
}

// A separator becomes " | " and a plain boundary ", ". A separator flag on the first entry leaves
// no mark, since nothing stands before it.
std::string describe(const std::vector<MenuItem>& menu) {
    std::string out;
    for (const MenuItem& entry : menu) {
        if (!out.empty()) {
            out += entry.separatorBefore ? " | " : ", ";
        }
        out += entry.label;
    }
    return out;
}

TEST(UploadCommandTexts, RowMenusOfferWhatTheRowAllows) {
    const std::optional<std::string> host = "https://h";
    const std::optional<std::string> user = "ana";
    UploadItem sentPhoto = item(UploadItemStatus::success);
    sentPhoto.imageId = 42;
    UploadItem uploading = item(UploadItemStatus::uploading);
    struct Case {
        const char* name;
        UploadItem item;
        RowStatus status;
        bool earlier, holding;
        std::optional<std::string> username;
        const char* menu;
    };
    // A missing file loses Show in Files. For a failed file an earlier batch turns Retry into
    // Upload Again, and a hold removes it unless the row's own action is a retry. A file being
    // sent offers Cancel Upload where the others offer Remove from List, and Copy Error needs an
    // error text.
    for (const Case& c : std::vector<Case>{
             {"missing failed", item(UploadItemStatus::failed, true, "gone"), withAction(std::nullopt), false,
              false, user, "Retry | Copy Error | Remove from List"},
             {"missing failed, earlier", item(UploadItemStatus::failed, true, "gone"),
              withAction(std::nullopt), true, false, user, "Upload Again | Copy Error | Remove from List"},
             {"missing failed, holding", item(UploadItemStatus::failed, true), withAction(std::nullopt),
              false, true, user, "Remove from List"},
             {"holding with a retry action", item(UploadItemStatus::failed, true),
              withAction(RowActionID::retry), false, true, user, "Retry | Remove from List"},
             {"uploading", uploading, withAction(std::nullopt), false, false, user,
              "Cancel Upload | Show in Files"},
             {"sent photo", sentPhoto, withAction(std::nullopt), false, false, user,
              "Show in Files, Open in Korvane | Remove from List"},
             {"sent photo, no username", sentPhoto, withAction(std::nullopt), false, false, std::nullopt,
              "Show in Files | Remove from List"},
             {"queued, earlier", item(UploadItemStatus::queued), withAction(std::nullopt), true, false, user,
              "Show in Files | Remove from List"},
         }) {
        EXPECT_EQ(describe(rowMenu(c.item, c.status, c.earlier, c.holding, host, c.username)), c.menu)
            << c.name;
    }
    EXPECT_EQ(rawValue(RowCommand::copyError), "copy-error");
    EXPECT_EQ(rawValue(EarlierCommand::uploadAgain), "again");
    EXPECT_EQ(actionCommand(withAction(RowActionID::uploadAgain)), RowCommand::uploadAgain);
    EXPECT_EQ(actionCommand(withAction(std::nullopt)), std::nullopt);
}

TEST(UploadCommandTexts, EarlierMenuOffersUploadAgainOnlyForFilesNeedingAttention) {
    UploadHistoryGroup group;
    auto menu = earlierMenu(group, UploadText::locale());
    EXPECT_EQ(menu, (std::vector<EarlierMenuItem>{{EarlierCommand::forget, "Remove from History", false}}));
    // Upload Again appears once files need attention and takes the first place, so Remove from
    // History now has a separator before it.
    group.attention = 1200;
    menu = earlierMenu(group, UploadText::locale());
    EXPECT_EQ(menu,
              (std::vector<EarlierMenuItem>{{EarlierCommand::uploadAgain, "Upload Again 1,200 Files", false},
                                            {EarlierCommand::forget, "Remove from History", true}}));
}

TEST(UploadCommandTexts, CancellingAVideoAsksOnlyAboveOneHundredMillionBytesSent) {
    UploadItem video = item(UploadItemStatus::uploading);
    video.kind = UploadMediaKind::video;
    video.name = "A very long holiday video name.mov";
    video.size = 2'000'000'000;
    // Exactly 100,000,000 bytes doesn't ask and one byte more does, so the limit itself still
    // cancels without a prompt.
    video.transferredBytes = 100'000'000;
    EXPECT_EQ(cancelVideoPrompt(video), std::nullopt);
    video.transferredBytes += 1;
    std::optional<Prompt> prompt = cancelVideoPrompt(video);
    ASSERT_TRUE(prompt);
    // The 34-character name is cut to 24: its first 12, an ellipsis and its last 11, which keeps
    // the extension in view.
    EXPECT_EQ(prompt->title, "Cancel “A very long …eo name.mov”?");
    // These sizes step by 1000, so 2,000,000,000 bytes read as 2.0 GB.
    EXPECT_EQ(prompt->detail,
              "100 MB of 2.0 GB is sent. If you retry it later, it starts over from the beginning.");
    EXPECT_EQ(prompt->confirm, "Cancel Upload");
    EXPECT_EQ(prompt->cancel, "Cancel");
    UploadItem photo = video;
    photo.kind = UploadMediaKind::photo;
    EXPECT_EQ(cancelVideoPrompt(photo), std::nullopt);
}

TEST(UploadCommandTexts, RemovingAsksUnlessTheItemIsDone) {
    // Removing a sent or skipped file stops no upload, so there is no question; the failed file
    // below has yet to be uploaded, and its prompt says so.
    for (UploadItemStatus status : {UploadItemStatus::success, UploadItemStatus::skipped}) {
        EXPECT_FALSE(asksBeforeRemove(item(status)));
    }
    std::optional<Prompt> prompt = removePrompt(item(UploadItemStatus::failed));
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->title, "Remove “IMG_0001.JPG” from the list?");
    EXPECT_EQ(prompt->detail, "It hasn’t uploaded yet and won’t be. Nothing is deleted from your computer.");
    EXPECT_FALSE(canRemove(item(UploadItemStatus::uploading)));
    EXPECT_EQ(forgetEarlierPrompt("Trip").title, "Remove “Trip” from history?");
    EXPECT_EQ(clearHistoryPrompt().confirm, "Clear History");
}

TEST(UploadCommandTexts, FailureTitlesAndNotices) {
    EXPECT_EQ(rowFailureTitle(RowCommand::uploadAgain, "a.jpg"),
              std::optional<std::string>("Couldn’t upload a.jpg again"));
    EXPECT_EQ(rowFailureTitle(RowCommand::copyError, "a.jpg"),
              std::optional<std::string>("Couldn’t copy the error"));
    // Open has no failure title, so a caller must handle an empty result.
    EXPECT_EQ(rowFailureTitle(RowCommand::open, "a.jpg"), std::nullopt);
    // Here the limit is 40 characters, not 24 as in the cancel prompt: 20 + 1 + 19, with the spare
    // character going to the start.
    EXPECT_EQ(rowFailureTitle(RowCommand::reveal, std::string(50, 'x')),
              "Couldn’t show " + std::string(20, 'x') + "…" + std::string(19, 'x'));
    EXPECT_EQ(failureTitle(ActionID::pauseNow), std::optional<std::string>("Couldn’t stop the video"));
    EXPECT_EQ(failureTitle(ActionID::getHelp), std::nullopt);
    EXPECT_EQ(withDetail("Couldn’t retry", std::string("offline")), "Couldn’t retry — offline");
    EXPECT_EQ(withDetail("Couldn’t retry", std::string("")), "Couldn’t retry");
    EXPECT_EQ(stillSendingNotice(1), "1 file was still sending, so it stays in the list.");
    EXPECT_EQ(stillSendingNotice(1200), "1,200 files were still sending, so they stay in the list.");
}

TEST(UploadCommandTexts, WebAddresses) {
    // The trailing slashes all go before the path is added, so the path must bring its own leading
    // slash.
    EXPECT_EQ(webURL(std::string("https://h///"), usagePath), "https://h/usage");
    EXPECT_EQ(webURL(std::string(""), "/x"), defaultWebHost() + "/x");
    EXPECT_EQ(webURL(std::nullopt, guidePath), defaultWebHost() + "/guides/desktop-client");
    // The username is percent-encoded as one path segment, so a space or an @ becomes %20 or %40;
    // letters, digits and -_.!~*'() stay as they are.
    EXPECT_EQ(userWebURL(std::string("https://h"), std::string("a b@c"), "/images/1"),
              "https://h/users/a%20b%40c/images/1");
    EXPECT_EQ(userWebURL(std::string("https://h"), std::string("Az09-_.!~*'()"), ""),
              "https://h/users/Az09-_.!~*'()");
    // Without a username the path is dropped too, and the address falls back to the host's front
    // page.
    EXPECT_EQ(userWebURL(std::string("https://h"), std::nullopt, "/x"), "https://h/");
    UploadItem video = item(UploadItemStatus::success);
    video.kind = UploadMediaKind::video;
    // A sent video has no page to open until its id is known, so the result is empty rather than
    // an incomplete address.
    EXPECT_EQ(itemWebURL(video, std::string("https://h"), std::string("ana")), std::nullopt);
    video.videoId = 7;
    EXPECT_EQ(itemWebURL(video, std::string("https://h"), std::string("ana")),
              std::optional<std::string>("https://h/users/ana/videos/7"));
    EXPECT_EQ(itemWebURL(video, std::string("https://h"), std::string("")), std::nullopt);
    // The label keeps the port and drops the scheme and the trailing slash.
    EXPECT_EQ(webHostLabel(std::string("https://korvane.example:8443/")), "korvane.example:8443");
    EXPECT_EQ(webHostLabel(std::string("https://korvane.example")), "korvane.example");
    EXPECT_EQ(webHostLabel(std::string("not a url")), "the web");
    EXPECT_EQ(manageStorageLabel("h"), "Manage storage on h");
}

} // namespace
