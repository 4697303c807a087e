#include "KorvaneUploadText/UploadAttentionGroups.h"
#include "KorvaneUploadText/UploadNotifications.h"
#include "KorvaneUploadText/UploadPresenter.h"
#include "KorvaneUploadText/UploadRowStatus.h"
#include "KorvaneUploadText/UploadShortcuts.h"
#include "KorvaneUploadText/UploadStorageText.h"
#include "UploadPresenterFixtures.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing::presenter;
using S = UploadItemStatus;
using P = UploadPhase;

namespace {

// Collects every text the presenter words, with where it came from, and finds the ASCII stand-ins
// the wording must never use: straight quotes, three dots for an ellipsis, hyphens for a dash.
class Sweep {
public:
    void check(const std::string& where, std::string_view text) {
        // Counted before the search, so the total measures how much wording was examined, whatever
        // was found in it.
        ++texts_;
        // The dash entry has a space on both sides, so a compound such as "re-upload" passes while
        // "2 GB - paused" is reported. The apostrophe entry catches contractions as well as
        // quotations.
        for (std::string_view standIn : {"'", "\"", "...", " - ", "--"}) {
            if (text.find(standIn) != std::string_view::npos && findings_.size() < 20) {
                findings_.push_back(where + ": \"" + std::string(standIn) + "\" in " + std::string(text));
            }
        }
    }
    // The exact overloads for std::string and const char* are needed because either type converts
    // equally well to string_view and to optional<string>, so without them such a call would be
    // ambiguous.
    void check(const std::string& where, const std::string& text) { check(where, std::string_view(text)); }
    void check(const std::string& where, const char* text) { check(where, std::string_view(text)); }
    // An empty optional is neither searched nor counted, so callers can pass optional fields
    // without testing them first.
    void check(const std::string& where, const std::optional<std::string>& text) {
        if (text) {
            check(where, *text);
        }
    }
    // Adds three texts when the action exists and none when it does not. The suffixes tell apart a
    // fault in the label, the title and the tooltip.
    void check(const std::string& where, const std::optional<UploadPresenter::Action>& action) {
        if (action) {
            check(where + ".label", action->label);
            check(where + ".title", action->title);
            check(where + ".tooltip", action->tooltip());
        }
    }

    std::size_t texts() const { return texts_; }
    const std::vector<std::string>& findings() const { return findings_; }

private:
    std::size_t texts_ = 0;
    std::vector<std::string> findings_;
};

std::vector<std::vector<UploadItem>> itemSets() {
    UploadItem gone = item("gone", S::ready);
    gone.missing = true;
    UploadItem unconfirmed = item("unconfirmed", S::success);
    unconfirmed.unconfirmed = true;
    UploadItem unchecked = item("unchecked", S::success);
    unchecked.ack = UploadAck::transfer;
    UploadItem preparing = video("preparing", S::uploading, 5 * GB);
    preparing.stage = UploadItemStage::probing;
    preparing.name = "A long drone clip over the harbour at dusk.mp4";
    UploadItem sending = video("sending", S::uploading, 5 * GB);
    sending.stage = UploadItemStage::uploading;
    // The figures agree with each other: 2 GB of the 5 GB set above is the 40 percent given as
    // progress.
    sending.transferredBytes = 2 * GB;
    sending.progress = 40;
    UploadItem photo = item("photo", S::uploading);
    photo.progress = 99;
    UploadItem interrupted = video("interrupted", S::interrupted);
    UploadItem sentBefore = skipped("before", UploadSkipReason::duplicate);
    sentBefore.error = "This photo was already uploaded from this computer.";
    // The list copies the items, so their fields must be set before this point. It ends with a
    // skipped item that has no reason, which wording chosen by reason has to cope with.
    std::vector<UploadItem> everything{item("ready", S::ready),
                                       gone,
                                       item("queued", S::queued),
                                       video("vq", S::queued),
                                       preparing,
                                       sending,
                                       photo,
                                       item("done", S::success),
                                       unconfirmed,
                                       unchecked,
                                       failed("net", "read ECONNRESET"),
                                       failed("storage", "storage quota exceeded"),
                                       failed("other", "Permission denied"),
                                       item("cancelled", S::cancelled),
                                       interrupted,
                                       item("closed", S::interrupted),
                                       sentBefore,
                                       skipped("dup", UploadSkipReason::duplicate, UploadMediaKind::video),
                                       skipped("again", UploadSkipReason::queued),
                                       skipped("big", UploadSkipReason::tooLarge),
                                       skipped("odd", std::nullopt)};
    std::vector<UploadItem> duplicates{skipped("d1", UploadSkipReason::duplicate),
                                       skipped("d2", UploadSkipReason::queued)};
    std::vector<UploadItem> refused;
    // Ids run from x0 to x4 so the five items stay distinct while sharing one skip reason.
    for (int i = 0; i < 5; ++i) {
        refused.push_back(skipped("x" + std::to_string(i), UploadSkipReason::unsupported));
    }
    std::vector<UploadItem> videos{interrupted, video("v2", S::interrupted), sending};
    std::vector<UploadItem> sent{item("s1", S::success), item("s2", S::success), unconfirmed};
    // The trailing braces are an empty item list. It still goes through all the state loops, but
    // the per-item loop does nothing for it.
    return {everything, duplicates, refused, videos, sent, {}};
}

TEST(UploadPresenterTypography, NoOutputUsesAnASCIIStandIn) {
    Sweep sweep;
    const auto& en = UploadText::locale();
    // Picked by round modulo the array size rather than by a loop of its own, so adding an entry
    // changes which states each review is paired with but not the number of rounds.
    const std::optional<UploadReviewProgress> reviews[] = {
        std::nullopt,
        UploadReviewProgress{UploadReviewStage::scanning, 3, std::nullopt, std::nullopt},
        UploadReviewProgress{UploadReviewStage::metadata, 4, 9, UploadMediaKind::video},
        UploadReviewProgress{UploadReviewStage::preflight, 9, 9, std::nullopt},
    };
    const UploadPresenter::Setup setups[] = {
        UploadPresenter::Setup::none, {.unconfirmedEmail = "ana@example.com"},
        {.unconfirmedEmail = ""},     {.firstUpload = true, .card = "EOS_DIGITAL_CARD_WITH_A_VERY_LONG_NAME"},
        {.firstUpload = true},
    };
    // The storage reason appears twice, once with figures and detail and once with the reason
    // alone, so the wording is tried both ways.
    const std::optional<UploadBlock> blocks[] = {
        std::nullopt,
        UploadBlock{UploadBlockReason::storage, 6 * GB, 2 * GB, GB, "needs 6 GB"},
        UploadBlock{.reason = UploadBlockReason::storage},
        UploadBlock{.reason = UploadBlockReason::checkFailed, .detail = "HTTP 503"},
    };
    std::vector<std::optional<UploadStop>> stops{std::nullopt};
    // Starts from the no-stop entry and adds one stop per reason, with the last field true only
    // for the network reason. A reason newly returned by allCases joins the sweep without an edit
    // here.
    for (UploadStopReason reason : allCases<UploadStopReason>()) {
        stops.push_back(UploadStop{reason, "refused", reason == UploadStopReason::network});
    }
    const std::optional<UploadInterruption> interruptions[] = {std::nullopt, UploadInterruption::relaunch,
                                                               UploadInterruption::signOut};
    // Drives the fields that have no loop of their own. Giving each its own loop would multiply
    // the run time, whereas taking them from remainders of this counter adds no rounds.
    std::size_t round = 0;
    for (const auto& items : itemSets()) {
        for (P phase : allCases<P>()) {
            for (bool reviewing : {false, true}) {
                for (const auto& block : blocks) {
                    for (const auto& stop : stops) {
                        for (const auto& interruption : interruptions) {
                            // Incremented before use, so the first round is 1. It is never reset
                            // between item lists, which keeps the number in each label unique.
                            ++round;
                            // A fresh state each round, so nothing set below carries over into the
                            // next combination.
                            auto s = state(phase, items);
                            s.reviewing = reviewing;
                            s.blocked = block;
                            s.stopped = stop;
                            s.interruption = interruption;
                            // Time left has a period of two and speed a period of three, so six
                            // rounds cover their combinations: round 1 has both, round 2 only
                            // speed, round 3 only time left, round 6 neither.
                            s.etaSeconds = round % 2 ? std::optional<std::int64_t>(4000) : std::nullopt;
                            s.bytesPerSecond = round % 3 ? 2.5e6 : 0;
                            s.duplicateCheckUnavailable = round % 5 == 0;
                            // Present on every fourth round, alternating between 3 and 1: round 4
                            // gives 3, round 8 gives 1. Both plural and singular wording are
                            // therefore reached.
                            s.ignoredSidecars =
                                round % 4 == 0 ? std::optional(round % 8 == 0 ? 1 : 3) : std::nullopt;
                            s.storage =
                                round % 2 ? std::optional(UploadStorage{95 * GB, 100 * GB}) : std::nullopt;
                            s.label =
                                round % 3 ? std::optional<std::string>("Card EOS_DIGITAL") : std::nullopt;
                            s.startedAt = "2024-06-07T11:40:00Z";
                            s.preferences.autoStart = round % 2 == 0;
                            // The cast is required because a size_t value computed at run time may
                            // not narrow to int inside braces. The count alternates between 0 and
                            // 1.
                            s.earlier = {
                                UploadHistoryGroup{.id = "g", .attention = static_cast<int>(round % 2)}};
                            // Round 6, for example, takes review 2, the metadata stage, and setup
                            // 1, the one with an email address.
                            const auto& review = reviews[round % std::size(reviews)];
                            auto o = options(setups[round % std::size(setups)]);
                            // The periods 7 and 11 share no factor, so both flags are first set
                            // together in round 77.
                            o.storageVisited = round % 7 == 0;
                            o.credentialsVisited = round % 11 == 0;
                            // The view name shows which kind of page was worded. The loops run in
                            // a fixed order, so the round number leads back to the exact
                            // combination.
                            const std::string where =
                                std::string(rawValue(uploadQueueView(s))) + "#" + std::to_string(round);

                            const auto page = UploadPresenter::present(s, review, o);
                            // The pairs hold pointers into page, which avoids copying the strings
                            // and needs page to outlive the loop. All four fields must have the
                            // same type for the list to deduce.
                            for (const auto& [field, text] :
                                 {std::pair{"eyebrow", &page.eyebrow}, std::pair{"headline", &page.headline},
                                  std::pair{"detail", &page.detail}, std::pair{"short", &page.short_}}) {
                                sweep.check(where + "." + field, *text);
                            }
                            sweep.check(where + ".spoken", page.spokenDetail());
                            sweep.check(where + ".bar", page.bar.title);
                            sweep.check(where + ".primary", page.primary);
                            sweep.check(where + ".quiet", page.quiet);
                            sweep.check(where + ".link", page.detailLink);
                            sweep.check(where + ".announcement",
                                        UploadPresenter::Page::announcement(page).text);

                            // Takes the page built above from the same state, so it has to follow
                            // the present call.
                            for (const auto& group : UploadPresenter::attentionGroups(s, page, en)) {
                                sweep.check(where + ".group", group.title + " " + group.count);
                                sweep.check(where + ".group.note", group.note);
                                if (group.action) {
                                    sweep.check(where + ".group.action", group.action->label);
                                }
                            }
                            if (const auto notUploaded = UploadPresenter::notUploadedPresentation(s, en)) {
                                sweep.check(where + ".notUploaded",
                                            notUploaded->title + " " + notUploaded->sub);
                                sweep.check(where + ".sidecars", notUploaded->sidecars);
                                for (const auto& bucket : notUploaded->buckets) {
                                    sweep.check(where + ".bucket", bucket.title + " " + bucket.sub);
                                }
                            }
                            // Each event is tried against the state whether or not the two fit
                            // together; an event that yields no notification is passed over.
                            for (auto event : allCases<UploadNotificationEvent>()) {
                                if (const auto n = UploadPresenter::notification(event, s, en)) {
                                    sweep.check(where + ".notification", n->title + " " + n->body);
                                }
                            }
                            std::visit(
                                [&](const auto& badge) {
                                    // The test depends on the lambda's parameter type, so badge
                                    // alternatives without a label compile to nothing instead of
                                    // failing. An alternative that carries its text under another
                                    // member name needs its own branch here.
                                    if constexpr (requires { badge.label; }) {
                                        sweep.check(where + ".badge", badge.label);
                                    }
                                },
                                UploadPresenter::sidebarBadge(s, review, round % 2 == 0, en, o.now,
                                                              o.timeZone)
                                    .value);
                            if (const auto prompt = UploadPresenter::pauseNowPrompt(s)) {
                                sweep.check(where + ".pauseNow", prompt->message + " " + prompt->detail +
                                                                     prompt->confirm + prompt->cancel);
                            }
                            sweep.check(where + ".pauseNote", UploadPresenter::pauseNote(s));
                            if (const auto prompt = UploadPresenter::quitPrompt(s, en)) {
                                sweep.check(where + ".quit", prompt->message + " " + prompt->detail +
                                                                 prompt->keep + prompt->quit);
                            }
                            if (const auto line = UploadPresenter::storage(s)) {
                                sweep.check(where + ".storage", line->label);
                            }
                        }
                    }
                }
            }
        }
        // Every item under every combination of the row flags.
        for (const UploadItem& i : items) {
            // Each of the four low bits feeds one argument, so 0 to 15 covers every on and off
            // combination; 5, for instance, sets the first and third. This runs once per item
            // list, outside the state loops, as the row depends only on the item and the flags.
            for (int flags = 0; flags < 16; ++flags) {
                const auto row = UploadPresenter::rowStatus(i, flags & 1, flags & 2, flags & 4, flags & 8);
                sweep.check("row " + i.id, row.label);
                sweep.check("row " + i.id, row.tip);
                sweep.check("row " + i.id, row.cause);
                if (row.action) {
                    sweep.check("row " + i.id, row.action->label);
                }
            }
            sweep.check("missing " + i.id, UploadPresenter::missingFileMessage(i.name));
            // Only skipped items are passed to skipNote, including the one without a reason,
            // whereas the missing-file message above is worded for every item whatever its status.
            if (i.status == S::skipped) {
                sweep.check("skip " + i.id, UploadPresenter::skipNote(i));
            }
        }
    }
    // Asks for each cause directly, so its wording is covered even if none of the error strings in
    // the item lists leads to it.
    for (auto cause : allCases<UploadPresenter::ErrorCause>()) {
        sweep.check("cause", UploadPresenter::friendlyText(cause).title);
        sweep.check("cause", UploadPresenter::friendlyText(cause).text);
    }
    for (auto reason : allCases<UploadBlockReason>()) {
        sweep.check("block", UploadPresenter::blockMessage(reason));
    }
    sweep.check("concurrency",
                UploadPresenter::concurrencyNote(false) + UploadPresenter::concurrencyNote(true));
    sweep.check("videos", UploadPresenter::videoConcurrencyNote);
    namespace M = UploadPresenter::MenuTitles;
    // These titles are listed by hand, unlike the enum sweeps above, so a new menu title is
    // checked only once it is added here.
    for (std::string_view title :
         {M::menu, M::addFiles, M::addFolder, M::start, M::pause, M::retry, M::clearHistory}) {
        sweep.check("menu", title);
    }
    // Guards against an empty pass: if loops or item lists shrank or optional texts stopped
    // appearing, there could be no findings simply because little was examined.
    EXPECT_GT(sweep.texts(), 100'000u);
    // The lambda is called in place to join the findings one per line, and the streamed message is
    // evaluated only when the expectation fails.
    EXPECT_TRUE(sweep.findings().empty()) << [&] {
        std::string all;
        for (const auto& finding : sweep.findings()) {
            all += finding + "\n";
        }
        return all;
    }();
}

} // namespace
