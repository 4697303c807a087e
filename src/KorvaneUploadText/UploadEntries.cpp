/*
 * Builds the flat list of entries behind the upload list, for either the current queue or earlier
 * batches. Both paths normalize the search, test files against the filter and emit rows mixed with
 * headings, toggles and notes, whose keys also look up what the user has expanded. The unfiltered
 * current list is made in three passes that append to one vector: attention first, then files left
 * out, then the rest. The first pass records the ids it covers, so the last one can pass over
 * them.
 */
#include "KorvaneUploadText/UploadEntries.h"

#include "KorvaneCore/json/ISO8601Date.h"
#include "KorvaneTransfer/status/UploadStatePredicates.h"
#include "KorvaneTransfer/status/UploadSummary.h"
#include "KorvaneUploadText/UploadPresenterCounts.h"
#include "KorvaneUploadText/UploadPresenterPredicates.h"
#include "KorvaneUploadText/UploadText.h"
#include "Text/Text.h"

#include <iterator>
#include <set>
#include <string_view>
#include <unordered_map>

namespace korvane::UploadEntries {

namespace {

// Covers ASCII white space by plain comparison, so bytes of a multi-byte UTF-8 character are never
// taken for a space, whatever the C locale.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The wording of the rows of one list, each shared with the row before it when they read the same:
// a finished batch of thousands of files says "Uploaded" thousands of times.
class RowStatuses {
public:
    // Compares with the previous row only, not with all earlier ones: statuses A, A, B, A end up
    // as three values, since the last A follows a B. That keeps the check to one comparison a row.
    SharedValue<UploadPresenter::RowStatus> shared(UploadPresenter::RowStatus status) {
        if (!last_ || !(**last_ == status)) {
            last_ = SharedValue<UploadPresenter::RowStatus>(std::move(status));
        }
        return *last_;
    }

private:
    std::optional<SharedValue<UploadPresenter::RowStatus>> last_;
};

// The flags every test of one state shares.
struct Flags {
    bool completed = false;
    bool sendingOnHold = false;
    bool onHold = false;
    bool holding = false;
    // Mutable because row() receives the flags as const yet has to remember the last status.
    // Making a row thus changes this object, so one Flags can't serve two threads at once.
    mutable RowStatuses statuses;

    // Worked out once for the whole state, so testing thousands of items doesn't repeat the
    // queue-wide checks. A storage block sets onHold by itself, while sendingOnHold also needs the
    // queue to be sending.
    explicit Flags(const UploadQueueState& state)
        : completed(state.phase == UploadPhase::completed)
        , sendingOnHold(state.blocked && state.blocked->reason == UploadBlockReason::storage &&
                        isSending(state))
        , onHold(state.blocked && state.blocked->reason == UploadBlockReason::storage)
        , holding(hasBlockedReady(state)) {}
};

// Filters may overlap: an uploaded video passes both the uploaded and the video filter, so the
// counts made from this don't add up to the number of files.
bool passes(Filter filter, const UploadItem& item, const Flags& flags) {
    switch (filter) {
    case Filter::all:
        return true;
    case Filter::attention:
        return needsAttention(item, flags.completed, flags.sendingOnHold);
    case Filter::waiting:
        return !item.missing &&
               (item.status == UploadItemStatus::ready || item.status == UploadItemStatus::queued ||
                item.status == UploadItemStatus::uploading);
    case Filter::uploaded:
        // An item can have succeeded and still need attention because it was never confirmed; such
        // an item is kept out of the uploaded files.
        return item.status == UploadItemStatus::success && !isUnconfirmedAttention(item, flags.completed);
    case Filter::notUploaded:
        return item.status == UploadItemStatus::skipped;
    case Filter::photo:
        return item.kind == UploadMediaKind::photo && item.status != UploadItemStatus::skipped;
    case Filter::video:
        return item.kind == UploadMediaKind::video && item.status != UploadItemStatus::skipped;
    }
    return false;
}

// The search must already be in lower case, as normalizedSearch leaves it, because only the name
// is lowered here. An empty search matches every file.
bool matches(const UploadItem& item, const std::string& search) {
    return search.empty() || Text::lowercased(item.name).find(search) != std::string::npos;
}

// The row holds the state's own item: a list of thousands of rows keeps no second copy of them.
RowEntry row(const std::shared_ptr<const UploadItem>& shared, int indent, const Flags& flags) {
    const UploadItem& item = *shared;
    return RowEntry{"row:" + item.id,
                    shared,
                    flags.statuses.shared(UploadPresenter::rowStatus(item, flags.completed, false,
                                                                     flags.onHold, flags.holding)),
                    indent,
                    false,
                    flags.holding,
                    item.status == UploadItemStatus::skipped};
}

// The counterpart of passes() for past batches. The batch is over, so the predicates are given
// true for completed.
bool passesEarlier(Filter filter, const UploadItem& item) {
    switch (filter) {
    case Filter::all:
        return true;
    case Filter::attention:
        return itemNeedsAttention(item, true);
    case Filter::uploaded:
        return item.status == UploadItemStatus::success && !isUnconfirmedAttention(item, true);
    case Filter::notUploaded:
        // Cancelled files count as not uploaded here, whereas passes() lets only skipped ones
        // through for the same filter.
        return item.status == UploadItemStatus::cancelled || item.status == UploadItemStatus::skipped;
    case Filter::waiting:
    case Filter::photo:
    case Filter::video:
        return false;
    }
    return false;
}

// Decides from the group's stored counts because its files may not be loaded yet. The filters for
// files already there and left out use a sum, so 2 already in the library and 0 others still lists
// the group.
bool listsGroup(Filter filter, const UploadHistoryGroup& g) {
    switch (filter) {
    case Filter::all:
        return true;
    case Filter::attention:
        return g.attention != 0;
    case Filter::uploaded:
        return g.uploaded != 0;
    case Filter::notUploaded:
        return g.alreadyInKorvane + g.notUploaded != 0;
    case Filter::waiting:
    case Filter::photo:
    case Filter::video:
        return g.uploaded + g.alreadyInKorvane + g.attention + g.notUploaded != 0;
    }
    return false;
}

// Gives an empty string both when there is nothing left out to present and when that presentation
// has no sidecar text.
std::string sidecarsText(const UploadQueueState& state, const Text::Locale& locale) {
    auto presentation = UploadPresenter::notUploadedPresentation(state, locale);
    return presentation && presentation->sidecars ? *presentation->sidecars : std::string();
}

} // namespace

std::string filterLabel(Filter filter) {
    switch (filter) {
    case Filter::all:
        return "All Files";
    case Filter::attention:
        return "Needs Attention";
    case Filter::waiting:
        return "Waiting";
    case Filter::uploaded:
        return "Uploaded";
    case Filter::notUploaded:
        return "Not Uploaded";
    case Filter::photo:
        return "Photos";
    case Filter::video:
        return "Videos";
    }
    return {};
}

std::string FilterOption::title(const Text::Locale& locale) const {
    // A missing count differs from zero: without one the plain label is shown, while zero gives
    // "Waiting (0)".
    if (!count) {
        return label;
    }
    return label + " (" + UploadPresenter::number(*count, locale) + ")";
}

// Returns a reference into the entry, so it must not be kept after the entry is gone.
const std::string& key(const Entry& entry) {
    return std::visit(
        [](const auto& e) -> const std::string& {
            // Some alternatives of the variant hold their data behind a pointer-like wrapper and
            // others directly; the check at compile time picks the right access, so a new
            // alternative needs no change here as long as it has a key.
            if constexpr (requires { e->key; }) {
                return e->key;
            } else {
                return e.key;
            }
        },
        entry);
}

const EarlierEntry* earlierOf(const Entry& entry) {
    const auto* earlier = std::get_if<SharedEarlierEntry>(&entry);
    // The first dereference reaches the wrapper stored in the variant and the second the value it
    // shares. The pointer is null for any other kind of entry and otherwise borrowed from this
    // one.
    return earlier ? &**earlier : nullptr;
}

const Cause* causeOf(const Entry& entry) {
    const auto* cause = std::get_if<SharedCause>(&entry);
    return cause ? &**cause : nullptr;
}

// Headings, causes, days, notes and dividers are left out, so selection passes over them.
bool isSelectable(const Entry& entry) {
    return std::holds_alternative<RowEntry>(entry) || earlierOf(entry) ||
           std::holds_alternative<Toggle>(entry);
}

// Trims both ends and then lowers the case, leaving inner spaces alone: "  IMG 01 " becomes "img
// 01". Input made up of spaces becomes empty, which the list code treats as no search.
std::string normalizedSearch(std::string_view search) {
    while (!search.empty() && isSpace(search.front())) {
        search.remove_prefix(1);
    }
    while (!search.empty() && isSpace(search.back())) {
        search.remove_suffix(1);
    }
    return Text::lowercased(search);
}

// Earlier batches get four options summed from the group counts, so no files need loading. The
// current queue gets one option for each filter, counted with the same test that later picks the
// rows.
std::vector<FilterOption> filterOptions(const UploadQueueState& state, Scope scope) {
    if (scope == Scope::earlier) {
        std::int64_t attention = 0, uploaded = 0, notUploaded = 0;
        for (const UploadHistoryGroup& group : state.earlier) {
            attention += group.attention;
            uploaded += group.uploaded;
            notUploaded += group.alreadyInKorvane + group.notUploaded;
        }
        return {FilterOption{Filter::all, filterLabel(Filter::all), std::nullopt},
                FilterOption{Filter::attention, filterLabel(Filter::attention), attention},
                FilterOption{Filter::uploaded, filterLabel(Filter::uploaded), uploaded},
                FilterOption{Filter::notUploaded, filterLabel(Filter::notUploaded), notUploaded}};
    }
    const Flags flags(state);
    std::vector<FilterOption> options;
    for (const auto& [filter, raw] : RawValues<Filter>::cases) {
        if (filter == Filter::all) {
            options.push_back(FilterOption{filter, filterLabel(filter), std::nullopt});
            continue;
        }
        // Ignored sidecars aren't in the items, so their number is where the count starts: 2
        // sidecars and 3 skipped files give 5.
        std::int64_t count = filter == Filter::notUploaded ? state.ignoredSidecars.value_or(0) : 0;
        for (const UploadItem& item : state.items) {
            count += passes(filter, item, flags) ? 1 : 0;
        }
        options.push_back(FilterOption{filter, filterLabel(filter), count});
    }
    return options;
}

// A choice stored for the key wins, including a stored false. Without one, everything is closed
// except on the nothingNew view, where the left-out group and its bucket of duplicates start open
// to show why nothing was sent.
bool isExpanded(const std::map<std::string, bool>& expanded, const Panel& panel, const std::string& key) {
    if (auto found = expanded.find(key); found != expanded.end()) {
        return found->second;
    }
    return panel.view == UploadQueueView::nothingNew &&
           (key == notUploadedKey || key == bucketKey(UploadPresenter::NotUploadedBucketID::duplicate));
}

// The prefix keeps these keys apart from those of rows and buckets, which share the same list; the
// expanded map uses the same string.
std::string earlierKey(const std::string& groupId) {
    return "earlier:" + groupId;
}

std::string bucketKey(UploadPresenter::NotUploadedBucketID bucket) {
    return "bucket:" + std::string(rawValue(bucket));
}

// Treats the items as belonging to a completed batch, as passesEarlier does, so the ids agree with
// the rows its attention filter lists.
std::vector<std::string> attentionIds(const std::vector<UploadItem>& items) {
    std::vector<std::string> ids;
    for (const UploadItem& item : items) {
        if (itemNeedsAttention(item, true)) {
            ids.push_back(item.id);
        }
    }
    return ids;
}

// The text quoted is the string passed in; the lists here pass the normalized one, so a search for
// "IMG" is quoted as "img".
Empty emptyEntry(const std::string& search) {
    return Empty{"empty", search.empty() ? "No files here." : "No files match “" + search + "”."};
}

int fileCount(const UploadQueueState& state) {
    return UploadSummary(state).files;
}

namespace {

using SharedItem = std::shared_ptr<const UploadItem>;

// The queue's items by id, made only when some group names its files: the list is made again on
// every tick of a batch, and a batch of thousands with nothing to point out needs no lookup.
class ItemsById {
public:
    // Keeps a reference to the state, and the map's keys and values point into its items. The
    // state must therefore outlive this object, and its items must not change in the meantime.
    explicit ItemsById(const UploadQueueState& state)
        : state_(state) {}

    const SharedItem* find(const std::string& id) {
        // The first lookup fills the map, and later ones reuse it. Should two items carry the same
        // id, the later one in the queue is found.
        if (byId_.empty()) {
            byId_.reserve(state_.items.size());
            for (std::size_t at = 0; at < state_.items.size(); ++at) {
                byId_[state_.items.shared(at)->id] = &state_.items.shared(at);
            }
        }
        const auto found = byId_.find(id);
        // Null means that no item in the queue has this id, so callers test the result before
        // using it.
        return found == byId_.end() ? nullptr : found->second;
    }

private:
    const UploadQueueState& state_;
    std::unordered_map<std::string_view, const SharedItem*> byId_;
};

// The files one filter lets through, in queue order.
std::vector<Entry> filteredCurrentEntries(const Input& input, const std::string& search, const Flags& flags) {
    const UploadQueueState& state = input.state;
    std::vector<Entry> out;
    for (std::size_t at = 0; at < state.items.size(); ++at) {
        const auto& item = state.items.shared(at);
        if (passes(input.filter, *item, flags) && matches(*item, search)) {
            out.emplace_back(row(item, 0, flags));
        }
    }
    // The sidecars have no rows of their own, so this note accounts for them in the filter's
    // count. A search hides it, as there is no name to match.
    if (input.filter == Filter::notUploaded && state.ignoredSidecars.value_or(0) != 0 && search.empty()) {
        out.emplace_back(Note{"note:sidecars", sidecarsText(state, input.locale), 0});
    }
    if (out.empty()) {
        out.emplace_back(emptyEntry(search));
    }
    return out;
}

// Files that need attention, once each, under their cause; `shown` gathers them.
void appendAttentionEntries(std::vector<Entry>& out, const Input& input, const std::string& search,
                            const Flags& flags, ItemsById& items, std::set<std::string>& shown) {
    std::vector<Entry> attention;
    // The groups are asked for with the panel's two buttons, so they are built against what the
    // panel is showing.
    for (const UploadPresenter::AttentionGroup& group : UploadPresenter::attentionGroups(
             input.state, input.panel.primary, input.panel.quiet, input.locale)) {
        std::vector<Entry> rows;
        for (const std::string& id : group.ids) {
            // Recorded before the lookup and the search test, so the set holds every id the groups
            // name. That is what the last pass needs in order not to list these files again.
            shown.insert(id);
            if (const auto* found = items.find(id); found && matches(**found, search)) {
                rows.emplace_back(row(*found, 0, flags));
            }
        }
        // A cause whose files are all filtered out by the search would be a heading over nothing,
        // so it is dropped.
        if (rows.empty()) {
            continue;
        }
        attention.emplace_back(Cause{"cause:" + std::string(rawValue(group.id)), group});
        attention.insert(attention.end(), std::make_move_iterator(rows.begin()),
                         std::make_move_iterator(rows.end()));
    }
    // Rows are gathered in a separate vector first because the heading goes above them and is
    // wanted only if some cause kept a row.
    if (!attention.empty()) {
        out.emplace_back(
            Heading{"heading:attention",
                    "Needs attention · " +
                        UploadPresenter::number(static_cast<std::int64_t>(shown.size()), input.locale)});
        out.insert(out.end(), std::make_move_iterator(attention.begin()),
                   std::make_move_iterator(attention.end()));
    }
}

// Files left out, in their buckets.
void appendNotUploadedEntries(std::vector<Entry>& out, const Input& input, const std::string& search,
                              const Flags& flags, ItemsById& items) {
    auto p = UploadPresenter::notUploadedPresentation(input.state, input.locale);
    if (!p) {
        return;
    }
    const std::string groupKey(notUploadedKey);
    // A collapsed group is a single toggle, and its subtitle sums up what is hidden. During a
    // search this is passed over, so matches can't stay hidden in a closed group.
    if (search.empty() && !isExpanded(input.expanded, input.panel, groupKey)) {
        out.emplace_back(Toggle{groupKey, p->title, p->sub, false, 0});
        return;
    }
    std::vector<Entry> buckets;
    for (const UploadPresenter::NotUploadedBucket& bucket : p->buckets) {
        std::vector<const SharedItem*> found;
        for (const std::string& id : bucket.ids) {
            if (const auto* item = items.find(id); item && matches(**item, search)) {
                found.push_back(item);
            }
        }
        // Only a search removes a bucket without rows; otherwise the bucket stays, open or closed.
        if (!search.empty() && found.empty()) {
            continue;
        }
        const std::string bucketEntryKey = bucketKey(bucket.id);
        // While searching, all remaining buckets are open, whatever the user chose; that choice
        // isn't changed and applies again once the search is cleared.
        const bool open = !search.empty() || isExpanded(input.expanded, input.panel, bucketEntryKey);
        // The last value is the depth: the group is at 0, its buckets at 1 and their files at 2.
        buckets.emplace_back(Toggle{bucketEntryKey, bucket.title, bucket.sub, open, 1});
        if (open) {
            for (const auto* item : found) {
                buckets.emplace_back(row(*item, 2, flags));
            }
        }
    }
    if (search.empty() && p->sidecars && !p->sidecars->empty()) {
        buckets.emplace_back(Note{"note:sidecars", *p->sidecars, 1});
    }
    // Without a search the open group is shown even if it has no buckets; with one it needs at
    // least one bucket that kept a match.
    if (search.empty() || !buckets.empty()) {
        out.emplace_back(Toggle{groupKey, p->title, "", true, 0});
        out.insert(out.end(), std::make_move_iterator(buckets.begin()),
                   std::make_move_iterator(buckets.end()));
    }
}

// Every other file, in queue order, made in place: the list is made again for every state of a
// batch, and a batch of thousands moved from one vector to another, growing as it went, cost more
// than making its rows.
void appendOtherEntries(std::vector<Entry>& out, const UploadQueueState& state, const std::string& search,
                        const Flags& flags, const std::set<std::string>& shown) {
    // Room for the divider and a row for every item is the most this pass can add, so the vector
    // doesn't grow while rows are made.
    out.reserve(out.size() + 1 + state.items.size());
    // Read before any row is added, since afterwards the vector is no longer empty and can't tell
    // whether an earlier pass put something there.
    const bool dividerFirst = !out.empty();
    bool anyOther = false;
    for (std::size_t at = 0; at < state.items.size(); ++at) {
        const auto& item = state.items.shared(at);
        // Skipped files belong to the left-out group, and those in the set were handled with their
        // cause. Testing for an empty set first spares a lookup for each item in a batch without
        // problems.
        if (item->status != UploadItemStatus::skipped && (shown.empty() || !shown.contains(item->id)) &&
            matches(*item, search)) {
            // The divider waits for the first row that passes, so the list never ends in a divider
            // with nothing below it.
            if (!anyOther && dividerFirst) {
                out.emplace_back(Divider{});
            }
            anyOther = true;
            out.emplace_back(row(item, 0, flags));
        }
    }
}

} // namespace

// A specific filter gives a flat list in queue order; the grouped layout is only for the filter
// that lets everything through.
std::vector<Entry> currentEntries(const Input& input) {
    const std::string search = normalizedSearch(input.search);
    const Flags flags(input.state);
    if (input.filter != Filter::all) {
        return filteredCurrentEntries(input, search, flags);
    }
    std::vector<Entry> out;
    ItemsById items(input.state);
    std::set<std::string> shown;
    // This has to run before the pass for other files, which relies on the ids gathered here, and
    // the order of the three calls is also the order on screen.
    appendAttentionEntries(out, input, search, flags, items, shown);
    appendNotUploadedEntries(out, input, search, flags, items);
    appendOtherEntries(out, input.state, search, flags, shown);
    if (out.empty()) {
        out.emplace_back(emptyEntry(search));
    }
    return out;
}

std::vector<Entry> earlierEntries(const Input& input) {
    const UploadQueueState& state = input.state;
    // With no history at all, the same message is given whatever the filter or search.
    if (state.earlier.empty()) {
        return {Empty{"empty", "Earlier uploads stay here for 30 days."}};
    }
    const std::string search = normalizedSearch(input.search);
    std::vector<Entry> out;
    std::string previousDay;
    for (const UploadHistoryGroup& group : state.earlier) {
        if (!listsGroup(input.filter, group)) {
            continue;
        }
        // Files of a past batch arrive separately, so a group may have no record here yet; that
        // case is later shown as loading.
        auto found = input.earlierItems.find(group.id);
        const EarlierItems* items = found == input.earlierItems.end() ? nullptr : &found->second;
        const bool loaded = items && items->kind == EarlierItems::Kind::loaded;
        std::vector<const UploadItem*> matches;
        if (loaded) {
            for (const UploadItem& item : items->items) {
                // The qualified name is needed because the local vector called matches hides the
                // function. The pointers it collects refer to the input's items, which stay in
                // place for the whole call.
                if (passesEarlier(input.filter, item) && UploadEntries::matches(item, search)) {
                    matches.push_back(&item);
                }
            }
        }
        // A group is dropped from a search only once its files are known. One still loading or
        // failed stays, since whether it has a match can't be told yet.
        if (!search.empty() && loaded && matches.empty()) {
            continue;
        }
        const bool open = !search.empty() || isExpanded(input.expanded, input.panel, earlierKey(group.id));

        // A start that doesn't read as a date puts the group under "Earlier" instead of leaving it
        // without a day.
        std::string day = "Earlier";
        if (auto started = parseISO8601Date(group.startedAt)) {
            day = UploadText::day(*started, input.now, input.timeZone);
        }
        // Compares with the last listed group only, so groups of one day share a heading when they
        // are next to each other. The key is taken from the group, not the day, so it stays
        // distinct if a day comes up twice.
        if (day != previousDay) {
            out.emplace_back(Day{"day:" + group.id, day});
            previousDay = day;
        }
        // The command to upload again is offered only for groups with files needing attention, and
        // its label counts just those: 3 gives "Upload Again 3 Files".
        out.emplace_back(EarlierEntry{
            earlierKey(group.id), group, UploadPresenter::earlier(group, input.locale, input.timeZone), open,
            group.attention != 0 ? std::optional(UploadPresenter::againLabel(group.attention, input.locale))
                                 : std::nullopt});
        if (!open) {
            continue;
        }
        // The missing record is tested first, which makes the dereferences that follow valid. By
        // the last two branches the files are neither loading nor failed.
        if (!items || items->kind == EarlierItems::Kind::loading) {
            out.emplace_back(Note{"loading:" + group.id, "Loading files…", 1});
        } else if (items->kind == EarlierItems::Kind::error) {
            out.emplace_back(Note{"error:" + group.id, "Couldn’t load these files.", 1});
        } else if (matches.empty()) {
            out.emplace_back(Note{"none:" + group.id, "No files to list.", 1});
        } else {
            // One per open group, so equal neighbouring rows share their wording within a group
            // but not across groups.
            RowStatuses statuses;
            for (const UploadItem* item : matches) {
                out.emplace_back(
                    RowEntry{"row:" + item->id, *item,
                             statuses.shared(UploadPresenter::rowStatus(*item, true, true, false, false)), 1,
                             true, false, item->status == UploadItemStatus::skipped});
            }
        }
    }
    // Reached when the filter or the search removed every group; the closing note is then left
    // out, so the empty message stands alone.
    if (out.empty()) {
        return {emptyEntry(search)};
    }
    out.emplace_back(Note{"note:earlier", std::string(earlierNote), 0});
    return out;
}

std::vector<Entry> entries(const Input& input) {
    return input.scope == Scope::earlier ? earlierEntries(input) : currentEntries(input);
}

} // namespace korvane::UploadEntries
