#pragma once

#include "KorvaneHome/text/RawValues.h"
#include "KorvaneTransfer/model/UploadQueueState.h"
#include "KorvaneUploadText/UploadPresentation.h"
#include "Text/Locale.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The uploads list's summaries of files that need the user, one group per cause, and of files
// that were never sent, in up to three buckets.
namespace korvane::UploadPresenter {

// In the order groups are listed. Every case but `unconfirmed` shares its raw value with an
// ErrorCause.
enum class AttentionGroupID {
    network,
    server,
    missing,
    storage,
    closed,
    signout,
    switched,
    changed,
    format,
    size,
    unconfirmed,
    other
};

enum class AttentionActionID { retry, uploadAgain, manageStorage };

struct AttentionAction {
    AttentionActionID id = AttentionActionID::retry;
    std::string label;

    bool operator==(const AttentionAction&) const = default;
};

struct AttentionGroup {
    AttentionGroupID id = AttentionGroupID::other;
    std::string title;
    std::string count;            // "3 files", "2 videos", "1 photo"
    std::vector<std::string> ids; // in queue order
    std::optional<AttentionAction> action;
    std::optional<std::string> note; // an instruction instead of, or beside, an action

    bool operator==(const AttentionGroup&) const = default;
};

// `primary` and `quiet` are the page's buttons as the page shows them: a group offers no action the
// page already offers.
std::vector<AttentionGroup> attentionGroups(const UploadQueueState& state,
                                            const std::optional<Action>& primary,
                                            const std::optional<Action>& quiet, const Text::Locale& locale);
std::vector<AttentionGroup> attentionGroups(const UploadQueueState& state, const Presentation& presentation,
                                            const Text::Locale& locale);

// True exactly for the items attentionGroups puts in a group; the state's flags are taken when the
// predicate is made.
std::function<bool(const UploadItem&)> attentionFilter(const UploadQueueState& state);

enum class NotUploadedBucketID { duplicate, queued, cannot };

struct NotUploadedBucket {
    NotUploadedBucketID id = NotUploadedBucketID::duplicate;
    std::string title;
    std::string sub;
    std::vector<std::string> ids;

    bool operator==(const NotUploadedBucket&) const = default;
};

struct NotUploadedPresentation {
    std::string title;
    std::string sub;
    std::vector<NotUploadedBucket> buckets; // at most one each, duplicate, queued, cannot
    std::optional<std::string> sidecars;

    bool operator==(const NotUploadedPresentation&) const = default;
};

// None when nothing was left out (no skipped items and no ignored sidecar files).
std::optional<NotUploadedPresentation> notUploadedPresentation(const UploadQueueState& state,
                                                               const Text::Locale& locale);

} // namespace korvane::UploadPresenter

namespace korvane {

template <> struct RawValues<UploadPresenter::AttentionGroupID> {
    using G = UploadPresenter::AttentionGroupID;
    static constexpr std::array cases{
        std::pair{G::network, std::string_view("network")},
        std::pair{G::server, std::string_view("server")},
        std::pair{G::missing, std::string_view("missing")},
        std::pair{G::storage, std::string_view("storage")},
        std::pair{G::closed, std::string_view("closed")},
        std::pair{G::signout, std::string_view("signout")},
        std::pair{G::switched, std::string_view("switched")},
        std::pair{G::changed, std::string_view("changed")},
        std::pair{G::format, std::string_view("format")},
        std::pair{G::size, std::string_view("size")},
        std::pair{G::unconfirmed, std::string_view("unconfirmed")},
        std::pair{G::other, std::string_view("other")},
    };
};

template <> struct RawValues<UploadPresenter::AttentionActionID> {
    using A = UploadPresenter::AttentionActionID;
    static constexpr std::array cases{
        std::pair{A::retry, std::string_view("retry")},
        std::pair{A::uploadAgain, std::string_view("upload-again")},
        std::pair{A::manageStorage, std::string_view("manage-storage")},
    };
};

template <> struct RawValues<UploadPresenter::NotUploadedBucketID> {
    using B = UploadPresenter::NotUploadedBucketID;
    static constexpr std::array cases{
        std::pair{B::duplicate, std::string_view("duplicate")},
        std::pair{B::queued, std::string_view("queued")},
        std::pair{B::cannot, std::string_view("cannot")},
    };
};

} // namespace korvane
