#pragma once

#include "KorvaneHome/text/RawValues.h"
#include "KorvaneTransfer/model/SharedUploadItem.h"
#include "KorvaneTransfer/model/SharedValue.h"
#include "KorvaneTransfer/model/UploadHistoryGroup.h"
#include "KorvaneTransfer/model/UploadItem.h"
#include "KorvaneTransfer/model/UploadQueueState.h"
#include "KorvaneTransfer/status/UploadQueueView.h"
#include "KorvaneUploadText/UploadAttentionGroups.h"
#include "KorvaneUploadText/UploadEarlierPresentation.h"
#include "KorvaneUploadText/UploadPresentation.h"
#include "KorvaneUploadText/UploadRowStatus.h"
#include "Text/Locale.h"
#include "Text/TimeZone.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The model of the uploads list: from a snapshot of the queue and the screen's choices, the
// entries the screen draws one for one, rebuilt from scratch on every change.
namespace korvane::UploadEntries {

enum class Scope { this_, earlier };
enum class Filter { all, attention, waiting, uploaded, notUploaded, photo, video };

std::string filterLabel(Filter filter);

struct FilterOption {
    Filter id = Filter::all;
    std::string label;
    std::optional<std::int64_t> count; // none for "all"

    bool isAvailable() const { return !count || *count > 0; }
    // "Uploaded (1,204)", or the label alone without a count.
    std::string title(const Text::Locale& locale) const;
    bool operator==(const FilterOption&) const = default;
};

// The parts of the page's status block the list depends on.
struct Panel {
    UploadQueueView view = UploadQueueView::empty;
    std::optional<UploadPresenter::Action> primary;
    std::optional<UploadPresenter::Action> quiet;

    static Panel of(const UploadPresenter::Presentation& presentation) {
        return Panel{presentation.view, presentation.primary, presentation.quiet};
    }
    bool operator==(const Panel&) const = default;
};

// The files of one earlier upload as the screen has them: loaded, still loading, or failed.
struct EarlierItems {
    enum class Kind { loaded, loading, error };
    Kind kind = Kind::loading;
    std::vector<UploadItem> items; // when loaded
    bool operator==(const EarlierItems&) const = default;
};

struct Input {
    UploadQueueState state;
    Scope scope = Scope::this_;
    Filter filter = Filter::all;
    std::string search;
    std::map<std::string, bool> expanded; // the user's explicit choices, by entry key
    Panel panel;
    std::map<std::string, EarlierItems> earlierItems; // by history group id, only those asked for
    std::chrono::system_clock::time_point now;
    Text::Locale locale;
    Text::TimeZone timeZone;
};

// A file's row holds its wording as a `SharedValue`, shared with the rows before it that read the
// same, and the few large kinds of entry (an earlier upload, a cause of attention) are held that
// way whole: a list's entries take the room of the largest kind each, and a list has thousands.
struct RowEntry {
    std::string key;       // "row:<item id>"
    SharedUploadItem item; // the state's own item, not a copy
    SharedValue<UploadPresenter::RowStatus> status;
    int indent = 0; // 0 top level, 1 under an earlier group, 2 under a not-uploaded bucket
    bool earlier = false;
    bool holding = false;
    bool dim = false; // skipped
    bool operator==(const RowEntry&) const = default;
};

struct EarlierEntry {
    std::string key; // "earlier:<group id>"
    UploadHistoryGroup group;
    UploadPresenter::EarlierPresentation presentation;
    bool expanded = false;
    std::optional<std::string> againLabel; // while files need attention
    bool operator==(const EarlierEntry&) const = default;
};

using SharedEarlierEntry = SharedValue<EarlierEntry>;

struct Heading {
    std::string key, title;
    bool operator==(const Heading&) const = default;
};
struct Cause {
    std::string key;
    UploadPresenter::AttentionGroup group;
    bool operator==(const Cause&) const = default;
};
using SharedCause = SharedValue<Cause>;
struct Toggle {
    std::string key, title, sub;
    bool expanded = false;
    int level = 0;
    bool operator==(const Toggle&) const = default;
};
struct Note {
    std::string key, text;
    int level = 0;
    bool operator==(const Note&) const = default;
};
struct Divider {
    std::string key = "divider";
    bool operator==(const Divider&) const = default;
};
struct Day {
    std::string key, title;
    bool operator==(const Day&) const = default;
};
struct Empty {
    std::string key = "empty";
    std::string text;
    bool operator==(const Empty&) const = default;
};

using Entry =
    std::variant<RowEntry, SharedEarlierEntry, Heading, SharedCause, Toggle, Note, Divider, Day, Empty>;
// A list's entries as the page that made them and the view that shows them both hold them: one
// copy, never changed once made.
using SharedEntries = std::shared_ptr<const std::vector<Entry>>;

const std::string& key(const Entry& entry);
bool isSelectable(const Entry& entry);
// The earlier upload the entry shows; none for any other entry.
const EarlierEntry* earlierOf(const Entry& entry);
// The cause of attention the entry heads; none for any other entry.
const Cause* causeOf(const Entry& entry);

inline constexpr std::string_view notUploadedKey = "not-uploaded";
inline constexpr std::string_view earlierNote =
    "Uploads stay here for 30 days. Files that need attention stay until you remove them.";

// Trimmed and lower-cased; empty means no search.
std::string normalizedSearch(std::string_view search);
std::vector<FilterOption> filterOptions(const UploadQueueState& state, Scope scope);
bool isExpanded(const std::map<std::string, bool>& expanded, const Panel& panel, const std::string& key);
std::string earlierKey(const std::string& groupId);
std::string bucketKey(UploadPresenter::NotUploadedBucketID bucket);
// The items of an earlier upload that need attention, in order.
std::vector<std::string> attentionIds(const std::vector<UploadItem>& items);
Empty emptyEntry(const std::string& normalizedSearch);
int fileCount(const UploadQueueState& state);

// The list of the scope: the history's when it is "earlier", else the current upload's.
std::vector<Entry> entries(const Input& input);
// The list of the current upload: grouped under the filter "all", flat under any other.
std::vector<Entry> currentEntries(const Input& input);
// The uploads of the last 30 days under their day headings, open ones with their files.
std::vector<Entry> earlierEntries(const Input& input);

} // namespace korvane::UploadEntries

namespace korvane {

template <> struct RawValues<UploadEntries::Scope> {
    using S = UploadEntries::Scope;
    static constexpr std::array cases{
        std::pair{S::this_, std::string_view("this")},
        std::pair{S::earlier, std::string_view("earlier")},
    };
};

template <> struct RawValues<UploadEntries::Filter> {
    using F = UploadEntries::Filter;
    static constexpr std::array cases{
        std::pair{F::all, std::string_view("all")},
        std::pair{F::attention, std::string_view("attention")},
        std::pair{F::waiting, std::string_view("waiting")},
        std::pair{F::uploaded, std::string_view("uploaded")},
        std::pair{F::notUploaded, std::string_view("not-uploaded")},
        std::pair{F::photo, std::string_view("photo")},
        std::pair{F::video, std::string_view("video")},
    };
};

} // namespace korvane
