/*
 * Sorts the queue's files into the groups that need the user and the buckets that were never sent,
 * and words both. For attention groups, each item gets at most one group from its status and
 * error, and the group's button or note then depends on what the page already offers and on
 * whether files are being held. The filter answers the same question for one item through a
 * separate predicate, so a change to the grouping rules has to be made in both. The summary of
 * files left out looks at skipped items alone and adds the count of ignored sidecar files.
 */
#include "KorvaneUploadText/UploadAttentionGroups.h"

#include "KorvaneTransfer/status/UploadStatePredicates.h"
#include "KorvaneTransfer/status/UploadSummary.h"
#include "KorvaneUploadText/UploadPresenterCounts.h"
#include "KorvaneUploadText/UploadPresenterErrorCause.h"
#include "KorvaneUploadText/UploadPresenterPredicates.h"

#include <algorithm>
#include <array>
#include <set>

namespace korvane::UploadPresenter {

namespace {

// The group of one item, none when it needs nothing.
std::optional<AttentionGroupID> groupOf(const UploadItem& item, bool completed, bool onHold) {
    // These statuses are settled first, so error text still attached to such an item can't place
    // it in an error group. Only the unconfirmed check can.
    switch (item.status) {
    case UploadItemStatus::success:
    case UploadItemStatus::cancelled:
    case UploadItemStatus::skipped:
        if (isUnconfirmedAttention(item, completed)) {
            return AttentionGroupID::unconfirmed;
        }
        return std::nullopt;
    default:
        break;
    }
    // The cause is carried over by its raw text, not by its number, since the two enums needn't
    // share an order. A cause whose text has no group here would leave the item ungrouped.
    if (const std::optional<ErrorCause> cause = errorCause(item)) {
        // missing for a gone file, the text's cause for a failed or interrupted one.
        return fromRawValue<AttentionGroupID>(rawValue(*cause));
    }
    // A ready file has no failure of its own. It joins the storage group only while sending is on
    // hold, and an error cause found above takes precedence.
    if (item.status == UploadItemStatus::ready && onHold) {
        return AttentionGroupID::storage;
    }
    return std::nullopt;
}

// Picks the noun for a group's count. Unconfirmed items are called photos whatever their kind, and
// other groups say "video" only when all their items are videos: two videos and a photo count as
// files. An empty list would pass as all videos, but the caller skips empty groups.
std::string groupCount(AttentionGroupID id, const std::vector<const UploadItem*>& items,
                       const Text::Locale& locale) {
    std::string_view noun = "file";
    if (id == AttentionGroupID::unconfirmed) {
        noun = "photo";
    } else {
        bool allVideos = true;
        for (const UploadItem* item : items) {
            allVideos = allVideos && item->kind == UploadMediaKind::video;
        }
        if (allVideos) {
            noun = "video";
        }
    }
    return countNoun(static_cast<std::int64_t>(items.size()), noun, locale);
}

} // namespace

std::vector<AttentionGroup> attentionGroups(const UploadQueueState& state,
                                            const std::optional<Action>& primary,
                                            const std::optional<Action>& quiet, const Text::Locale& locale) {
    // Both buttons are collected by id, so the checks below needn't care which of them offers an
    // action. A disabled button counts as offering it too.
    std::set<ActionID> pageActions;
    for (const auto* action : {&primary, &quiet}) {
        if (*action) {
            pageActions.insert((*action)->id);
        }
    }
    const auto offers = [&](ActionID id) { return pageActions.contains(id); };
    const bool holding = hasBlockedReady(state);
    const bool onHold = sendingOnHold(state);
    const bool completed = state.phase == UploadPhase::completed;

    constexpr auto order = allCases<AttentionGroupID>();
    // The lists are indexed by the enumerator's number, so those numbers must run from zero
    // without gaps and stay below the number of cases. The pointers refer into the state's items
    // and are used only during this call.
    std::array<std::vector<const UploadItem*>, order.size()> members;
    for (const UploadItem& item : state.items) {
        if (const auto group = groupOf(item, completed, onHold)) {
            members[static_cast<std::size_t>(*group)].push_back(&item);
        }
    }

    // The step the user must take before the group's own one. It is worded here for every state
    // but shown only while files are held.
    const std::string prefix = state.blocked && state.blocked->reason == UploadBlockReason::checkFailed
                                   ? "Check again, then "
                                   : "Decide about the files on hold, then ";
    std::vector<AttentionGroup> groups;
    for (const AttentionGroupID id : order) {
        const auto& items = members[static_cast<std::size_t>(id)];
        if (items.empty()) {
            continue;
        }
        AttentionGroup group;
        group.id = id;
        group.count = groupCount(id, items, locale);
        // Unconfirmed is kept out of the conversion because it has no matching ErrorCause. Any
        // other id must have one, since the result is dereferenced without a check.
        group.title = id == AttentionGroupID::unconfirmed
                          ? std::string("Not confirmed")
                          : std::string(title(*fromRawValue<ErrorCause>(rawValue(id))));
        for (const UploadItem* item : items) {
            group.ids.push_back(item->id);
        }
        std::optional<std::string> retryLabel;
        // No retry is offered when the page already retries all failed files, or, for the closed
        // group, when the page offers to resume. Otherwise four files give "Retry 4".
        if (!offers(ActionID::retryFailed) && !(id == AttentionGroupID::closed && offers(ActionID::resume))) {
            retryLabel = "Retry " + number(static_cast<std::int64_t>(items.size()), locale);
        }
        const auto retry = [&]() -> std::optional<AttentionAction> {
            if (!retryLabel) {
                return std::nullopt;
            }
            return AttentionAction{AttentionActionID::retry, *retryLabel};
        };
        const std::string instruction =
            prefix + (id == AttentionGroupID::unconfirmed ? "upload again" : "retry");
        switch (id) {
        case AttentionGroupID::missing:
            group.note = "Reconnect it, then retry";
            break;
        case AttentionGroupID::storage:
            // The remedy comes in steps: first the way to free storage, unless the page shows it
            // already, then the instruction while files are held, and only then a retry.
            if (!offers(ActionID::manageStorage)) {
                group.action = AttentionAction{AttentionActionID::manageStorage, "Manage Storage"};
            } else if (holding) {
                group.note = instruction;
            } else {
                group.action = retry();
            }
            break;
        // When nothing is held and the page already offers Upload Again, the group is listed with
        // neither an action nor a note.
        case AttentionGroupID::unconfirmed:
            if (holding) {
                group.note = instruction;
            } else if (!offers(ActionID::uploadAgain)) {
                group.action = AttentionAction{AttentionActionID::uploadAgain, "Upload Again"};
            }
            break;
        default:
            if (holding) {
                group.note = instruction;
            } else {
                group.action = retry();
            }
            break;
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

std::vector<AttentionGroup> attentionGroups(const UploadQueueState& state, const Presentation& presentation,
                                            const Text::Locale& locale) {
    return attentionGroups(state, presentation.primary, presentation.quiet, locale);
}

// The flags are captured by value, so the filter may outlive the state it was made from. It
// doesn't follow later changes: make a new one when the phase or the hold changes.
std::function<bool(const UploadItem&)> attentionFilter(const UploadQueueState& state) {
    const bool completed = state.phase == UploadPhase::completed;
    const bool onHold = sendingOnHold(state);
    return [completed, onHold](const UploadItem& item) { return needsAttention(item, completed, onHold); };
}

std::optional<NotUploadedPresentation> notUploadedPresentation(const UploadQueueState& state,
                                                               const Text::Locale& locale) {
    const int total = UploadSummary(state).notUploaded;
    if (total == 0) {
        return std::nullopt;
    }
    std::vector<const UploadItem*> duplicates;
    std::vector<const UploadItem*> repeats;
    std::vector<const UploadItem*> refused;
    for (const UploadItem& item : state.items) {
        if (item.status != UploadItemStatus::skipped) {
            continue;
        }
        if (item.skipReason == UploadSkipReason::duplicate) {
            duplicates.push_back(&item);
        } else if (item.skipReason == UploadSkipReason::queued) {
            repeats.push_back(&item);
        } else {
            // Takes every other skip reason, and a skipped item that has no reason at all.
            refused.push_back(&item);
        }
    }
    const auto count = [&](const std::vector<const UploadItem*>& items) {
        return number(static_cast<std::int64_t>(items.size()), locale);
    };
    const auto idsOf = [](const std::vector<const UploadItem*>& items) {
        std::vector<std::string> ids;
        for (const UploadItem* item : items) {
            ids.push_back(item->id);
        }
        return ids;
    };
    const int sidecars = state.ignoredSidecars.value_or(0);

    NotUploadedPresentation presentation;
    std::string sub;
    // The separator goes in only when something is already there, so any of the parts may be
    // missing: duplicates and refused files alone are joined by a single dot.
    const auto addPart = [&](const std::string& part) {
        sub += sub.empty() ? "" : " \u00b7 ";
        sub += part;
    };
    if (!duplicates.empty()) {
        addPart(count(duplicates) + " already in Korvane");
    }
    if (!repeats.empty()) {
        addPart(count(repeats) + " already in this upload");
    }
    if (!refused.empty()) {
        addPart(count(refused) + " can\u2019t upload");
    }
    if (sidecars > 0) {
        addPart(number(sidecars, locale) +
                (sidecars == 1 ? " sidecar file skipped" : " sidecar files skipped"));
    }
    presentation.sub = std::move(sub);

    if (!duplicates.empty()) {
        bool anyVideo = false;
        bool allVideos = true;
        for (const UploadItem* item : duplicates) {
            const bool video = item->kind == UploadMediaKind::video;
            anyVideo = anyVideo || video;
            allVideos = allVideos && video;
        }
        // The text must be true of the whole bucket, as photos are matched by capture time and
        // videos by size. No video is tested first, then all videos, and a mix gets the wording
        // that names neither rule.
        presentation.buckets.push_back(
            {NotUploadedBucketID::duplicate, count(duplicates) + " already in Korvane",
             !anyVideo   ? "Same name and capture time as photos in your library"
             : allVideos ? "Same name and size as videos in your library"
                         : "The same photos and videos are already in your library",
             idsOf(duplicates)});
    }
    if (!repeats.empty()) {
        presentation.buckets.push_back({NotUploadedBucketID::queued,
                                        count(repeats) + " already in this upload",
                                        "Added more than once; each file uploads once", idsOf(repeats)});
    }
    if (!refused.empty()) {
        std::string names;
        // At most three names are spelled out. Three files show just their names, four end in "and
        // 1 more" and five in "and 2 more".
        for (std::size_t i = 0; i < refused.size() && i < 3; ++i) {
            names += i == 0 ? "" : ", ";
            names += refused[i]->name;
        }
        if (refused.size() >= 4) {
            names += " and " + number(static_cast<std::int64_t>(refused.size() - 3), locale) + " more";
        }
        // Hidden files stay in the refused bucket and its total. They are counted apart only for
        // the wording of the title.
        const auto hidden = std::count_if(refused.begin(), refused.end(), [](const UploadItem* item) {
            return item->skipReason == UploadSkipReason::hidden;
        });
        presentation.buckets.push_back(
            {NotUploadedBucketID::cannot,
             cannotUploadCount(static_cast<std::int64_t>(refused.size()), hidden, "", locale),
             std::move(names), idsOf(refused)});
    }
    presentation.title = "Not uploaded \u00b7 " + number(total, locale);
    // Sidecars are known only as a number, with no items or ids behind them, so they get a line of
    // text instead of a bucket.
    if (sidecars > 0) {
        presentation.sidecars =
            number(sidecars, locale) +
            (sidecars == 1 ? " sidecar file skipped (.XMP, .THM)" : " sidecar files skipped (.XMP, .THM)");
    }
    return presentation;
}

} // namespace korvane::UploadPresenter
