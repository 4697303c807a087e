/*
 * Works out what the uploads screen shows and how it reacts, as plain values for widgets to apply.
 * The free functions keep no state; headerModel() reads the page and the queue, and the tab and
 * chip functions then work from that model instead of the page. QuietFold, AnnouncementGate,
 * ConcurrencyChoice and NoticeTimer do keep state between renders, so they have to see their calls
 * in the order things happen. Their results tell the caller whether there is something to do, such
 * as a fold to show or a text to speak.
 */
#include "KorvaneApp/UploadsScreen/UploadScreenRules.h"

#include "KorvaneTransfer/status/UploadSummary.h"
#include "KorvaneUploadText/UploadPageTexts.h"
#include "KorvaneUploadText/UploadStorageText.h"
#include "KorvaneUploadText/UploadText.h"

#include <algorithm>

namespace korvane::UploadScreenRules {

using UploadEntries::Entry;
using UploadEntries::Filter;
using UploadEntries::FilterOption;
using UploadEntries::Scope;

Visibility visibility(Scope scope, UploadQueueView view, bool hasEarlier) {
    // The scope is tested first: among earlier uploads the list shows whatever state this upload
    // is in. With an empty queue, earlier uploads add the list header to the drop zone but no
    // strip.
    if (scope == Scope::earlier) {
        return {.listCard = true, .listHeader = true};
    }
    if (view == UploadQueueView::empty) {
        return {.dropZone = true, .listHeader = hasEarlier};
    }
    if (view == UploadQueueView::checking) {
        return {.checkingCard = true};
    }
    return {.listCard = true, .listHeader = true, .earlierStrip = hasEarlier};
}

bool isNarrow(double width) {
    return width < narrowBelow;
}
double sidePadding(bool narrow) {
    return narrow ? 24 : 36;
}
double listBottomPadding(bool narrow) {
    return narrow ? 16 : 24;
}

Column column(double rootWidth, bool narrow) {
    const double side = sidePadding(narrow);
    // Wide at 1,400: 1,400 − 72 = 1,328 is capped to 1,240 and starts at 80. Narrow at 1,000: 952,
    // starting at 24. A narrow root of 40 would give −8, so the width stops at 0.
    const double width = std::max(0.0, std::min(columnMaxWidth, rootWidth - 2 * side));
    return {(rootWidth - width) / 2, width};
}

// ---- The list

std::vector<GroupPart> groupParts(const std::vector<Entry>& entries) {
    // One pass with at most one open group: start holds the index of its expanded upload until an
    // entry that does not belong closes it. An expanded upload, its row, an indented note and a
    // heading give top, middle, bottom and none.
    std::vector<GroupPart> parts(entries.size(), GroupPart::none);
    std::optional<std::size_t> start;
    auto close = [&](std::size_t end) { // one past the last member
        if (!start) {
            return;
        }
        if (end - *start == 1) {
            parts[*start] = GroupPart::whole;
        } else {
            parts[*start] = GroupPart::top;
            for (auto i = *start + 1; i + 1 < end; ++i) {
                parts[i] = GroupPart::middle;
            }
            parts[end - 1] = GroupPart::bottom;
        }
        start.reset();
    };
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& entry = entries[i];
        if (start) {
            const auto* row = std::get_if<UploadEntries::RowEntry>(&entry);
            const auto* note = std::get_if<UploadEntries::Note>(&entry);
            if ((row && row->earlier) || (note && note->level > 0)) {
                continue;
            }
            // The entry that closes a group may open the next, so it still goes on to the test
            // below: of two expanded uploads in a row, the first becomes whole.
            close(i);
        }
        if (const auto* earlier = UploadEntries::earlierOf(entry); earlier && earlier->expanded) {
            start = i;
        }
    }
    close(entries.size());
    return parts;
}

int rowHeight(const Entry& entry) {
    struct Height {
        int operator()(const UploadEntries::RowEntry& row) const { return row.status->cause ? 70 : 54; }
        int operator()(const UploadEntries::SharedEarlierEntry&) const { return 54; }
        int operator()(const UploadEntries::Heading&) const { return 30; }
        int operator()(const UploadEntries::SharedCause&) const { return 30; }
        int operator()(const UploadEntries::Toggle& toggle) const { return toggle.level == 0 ? 40 : 34; }
        int operator()(const UploadEntries::Note&) const { return 34; }
        int operator()(const UploadEntries::Divider&) const { return 11; }
        int operator()(const UploadEntries::Day&) const { return 30; }
        int operator()(const UploadEntries::Empty&) const { return 120; }
    };
    return std::visit(Height{}, entry);
}

bool isFocusable(const Entry& entry) {
    return std::holds_alternative<UploadEntries::RowEntry>(entry) || UploadEntries::earlierOf(entry) ||
           std::holds_alternative<UploadEntries::Toggle>(entry);
}

bool isUploadingRow(const Entry& entry) {
    const auto* row = std::get_if<UploadEntries::RowEntry>(&entry);
    return row && row->item->status == UploadItemStatus::uploading;
}

// Modifiers other than Shift count only for space and the arrows, which then fall back to the
// standard handling; Return, the delete keys, Home and End act whatever is held.
ListKey listKey(const KeyPress& press) {
    using K = KeyPress::Key;
    switch (press.key) {
    case K::returnKey:
    case K::enter:
        return ListKey::activate;
    case K::space:
        return press.shift || press.otherModifiers ? ListKey::standard : ListKey::activateUnlessFileRow;
    case K::backspace:
    case K::deleteKey:
        return ListKey::remove;
    case K::f10:
        return press.shift ? ListKey::showMenu : ListKey::standard;
    case K::home:
        return ListKey::first;
    case K::end:
        return ListKey::last;
    case K::down:
        return press.shift || press.otherModifiers ? ListKey::standard : ListKey::next;
    case K::up:
        return press.shift || press.otherModifiers ? ListKey::standard : ListKey::previous;
    case K::other:
        break;
    }
    return ListKey::standard;
}

std::optional<std::size_t> indexOf(const std::vector<Entry>& entries, const std::optional<std::string>& key) {
    if (!key) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (UploadEntries::key(entries[i]) == *key) {
            return i;
        }
    }
    return std::nullopt;
}

// Moves in positions among the focusable entries and maps back to an entry index at the end. With
// focusable entries 1, 3 and 4 and entry 3 selected, current is 1, next gives position 2, which is
// entry 4, and a further next stays there. Without a selection, or with one no longer in the list,
// next and previous both land on the first.
std::optional<std::size_t> moveTarget(const std::vector<Entry>& entries,
                                      const std::optional<std::string>& selected, Move move) {
    std::vector<std::size_t> focusable;
    std::optional<std::size_t> current;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!isFocusable(entries[i])) {
            continue;
        }
        if (selected && UploadEntries::key(entries[i]) == *selected) {
            current = focusable.size();
        }
        focusable.push_back(i);
    }
    // Has to come before last is worked out: 0 − 1 would wrap round in an unsigned size.
    if (focusable.empty()) {
        return std::nullopt;
    }
    const std::size_t last = focusable.size() - 1;
    std::size_t position = 0;
    switch (move) {
    case Move::first:
        position = 0;
        break;
    case Move::last:
        position = last;
        break;
    case Move::previous:
        position = current ? (*current == 0 ? 0 : *current - 1) : 0;
        break;
    case Move::next:
        position = current ? std::min(*current + 1, last) : 0;
        break;
    }
    return focusable[position];
}

// ---- The header

HeaderModel headerModel(UploadPage& page, const UploadQueueState& state, bool currentHidden, bool narrow) {
    const auto scope = page.scope();
    HeaderModel model;
    model.scope = scope;
    model.thisCount = UploadSummary(state).files;
    model.earlierAttention = page.earlierNeedsAttention();
    model.showsScope = page.presentation.view != UploadQueueView::empty || !state.earlier.empty();
    model.options = UploadEntries::filterOptions(state, scope);
    model.filterLabel = "All Files";
    for (const auto& option : model.options) {
        if (option.id == page.filter) {
            model.filterLabel = option.label;
        }
    }
    model.search = page.search;
    model.showsTools = page.showsListTools();
    model.showsClearHistory = page.showsClearHistory();
    model.showsJump = scope == Scope::this_ && currentHidden;
    model.narrow = narrow;
    model.filter = page.filter;
    return model;
}

bool isTabFilter(Filter filter) {
    return filter == Filter::all || filter == Filter::attention || filter == Filter::waiting ||
           filter == Filter::uploaded || filter == Filter::notUploaded;
}

std::vector<FilterOption> tabOptions(const HeaderModel& model) {
    std::vector<FilterOption> tabs;
    for (const auto& option : model.options) {
        // An option without a count passes too; one counting 0 goes unless it is the current
        // filter, whose tab would otherwise vanish while in use.
        if (isTabFilter(option.id) && (!option.count || *option.count >= 1 || option.id == model.filter)) {
            tabs.push_back(option);
        }
    }
    return tabs;
}

std::string tabLabel(const FilterOption& option) {
    if (option.count && *option.count >= 1) {
        return option.label + " · " + UploadText::locale().groupedInteger(*option.count);
    }
    return option.label;
}

std::string menuTitle(const FilterOption& option) {
    return option.title(UploadText::locale());
}

double searchWidth(bool narrow) {
    return narrow ? 160 : 200;
}

bool tabsFit(const HeaderModel& model, double headerWidth, double tabsFittingWidth, double jumpWidth,
             double spacing) {
    // No width yet, as before a first layout, counts as fitting; tabsShow() still refuses fewer
    // than two tabs.
    if (headerWidth <= 0) {
        return true;
    }
    if (tabOptions(model).size() < 2) {
        return false;
    }
    // Wide, tabs of 500 need 500 + 76 + 200 = 776; a jump button of 90 with a spacing of 12 raises
    // that to 878.
    double needed = tabsFittingWidth + 76 + searchWidth(model.narrow);
    if (jumpWidth > 0) {
        needed += jumpWidth + spacing;
    }
    return needed <= headerWidth;
}

bool tabsShow(const HeaderModel& model, bool fit) {
    return model.showsTools && fit && tabOptions(model).size() >= 2;
}

Chip chip(const HeaderModel& model, bool tabsShown) {
    Chip chip;
    const bool allTabs = std::all_of(model.options.begin(), model.options.end(),
                                     [](const auto& o) { return isTabFilter(o.id); });
    if (!model.showsTools) {
        chip.visible = false;
    } else if (tabsShown) {
        // Beside the tabs the chip is needed only when a filter is not of the tab kind, either
        // among the options or as the current one.
        chip.visible = !(allTabs && isTabFilter(model.filter));
    } else {
        chip.visible = true;
    }
    // A tab already names the current filter, so the title is left out and the tooltip carries the
    // name instead.
    chip.title = tabsShown && isTabFilter(model.filter) ? std::string() : model.filterLabel;
    chip.accessibilityLabel = "Filter: " + model.filterLabel;
    if (chip.title.empty()) {
        chip.tooltip = chip.accessibilityLabel;
    }
    return chip;
}

// ---- The status panel

CountFigures countFigures(const UploadQueueState& state, UploadQueueView view) {
    if (view == UploadQueueView::empty) {
        return {};
    }
    const auto summary = UploadSummary(state);
    if (summary.files > 0 || summary.attention >= 1) {
        return {summary.uploaded, std::max(0, summary.files - summary.uploaded), summary.attention, false};
    }
    return {};
}

std::string countsLabel(const CountFigures& figures) {
    const auto& locale = UploadText::locale();
    std::string label = locale.groupedInteger(figures.uploaded) + " Uploaded, " +
                        locale.groupedInteger(figures.toGo) + " To go";
    if (figures.attention > 0) {
        label += ", " + locale.groupedInteger(figures.attention) + " Need attention";
    }
    return label;
}

void QuietFold::reset() {
    folded_ = false;
    quietWidth_ = 0;
}

bool QuietFold::measure(double columnWidth, double quietFittingWidth) {
    if (columnWidth <= 0) {
        return false;
    }
    if (folded_) {
        // Folded, the column already has the button's room, so that is taken off again before
        // comparing: with a quiet width of 120 it unfolds from 392 on, since 392 − 120 + 28 = 300.
        // Testing the column against 300 alone could bring the button back as soon as it had gone.
        if (columnWidth - quietWidth_ + 28 >= minimumText) {
            folded_ = false;
            return true;
        }
        return false;
    }
    // Recorded only while unfolded; the folded branch relies on this last width and ignores the
    // one passed in.
    quietWidth_ = quietFittingWidth;
    if (columnWidth < minimumText) {
        folded_ = true;
        return true;
    }
    return false;
}

std::optional<UploadPresenter::Page::Announcement>
AnnouncementGate::next(const UploadPresenter::Presentation& presentation, bool inWindow) {
    auto announcement = UploadPresenter::Page::announcement(presentation);
    // Only the last recorded key is compared, so A, B, A speaks A again.
    const bool speak = !first_ && inWindow && !(announced_ && announced_->key == announcement.key);
    first_ = false;
    announced_ = announcement;
    if (!speak) {
        return std::nullopt;
    }
    return announcement;
}

// ---- The picker

int ConcurrencyChoice::shown() const {
    if (popoverShown && pending && pending->base == saved) {
        return pending->value;
    }
    return saved;
}

int ConcurrencyChoice::segment(int value) {
    const auto& choices = UploadPresenter::Page::concurrencyChoices;
    const auto found = std::find(choices.begin(), choices.end(), value);
    return found == choices.end() ? -1 : static_cast<int>(found - choices.begin());
}

std::string ConcurrencyChoice::label() const {
    return UploadPresenter::photosAtATime(shown(), UploadText::locale());
}

std::string ConcurrencyChoice::help() const {
    return UploadPresenter::concurrencyNote(live);
}

bool ConcurrencyChoice::choose(int value) {
    // Compared with the pending choice rather than the saved value, so that a user can go back:
    // with 8 saved, 4 gives {4, 8} and true, 4 again gives false, and 8 then gives {8, 8} and
    // true.
    const int current = pending && pending->base == saved ? pending->value : saved;
    if (value == current) {
        return false;
    }
    pending = Pending{value, saved};
    return true;
}

void ConcurrencyChoice::settle(int newSaved, std::optional<bool> newLive) {
    saved = newSaved;
    live = newLive;
    // Saving the choice ends it: with {4, 8} pending, a saved 4 no longer matches base 8. While
    // the saved value stands still the choice is kept, so renders in between do not drop it.
    if (pending && pending->base != saved) {
        pending.reset();
    }
}

void ConcurrencyChoice::opened() {
    pending.reset();
    popoverShown = true;
}

// ---- The notice

bool NoticeTimer::show(const std::optional<UploadPage::Notice>& notice) {
    if (!notice) {
        // Forgetting the ID lets the same notice count as new when it returns after a gap.
        shownID_.reset();
        return false;
    }
    if (shownID_ == notice->id) {
        return false;
    }
    shownID_ = notice->id;
    return true;
}

} // namespace korvane::UploadScreenRules
