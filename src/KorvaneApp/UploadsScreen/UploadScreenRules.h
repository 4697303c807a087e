#pragma once

#include "KorvaneApp/Uploads/UploadPage.h"
#include "KorvaneTransfer/model/UploadQueueState.h"
#include "KorvaneUploadText/UploadEntries.h"
#include "KorvaneUploadText/UploadPresentation.h"

#include <optional>
#include <string>
#include <vector>

// The rules of the uploads screen, apart from its widgets so that they are tested without a
// display: which blocks show, the column's geometry, the list's rows and keys, the header's tabs
// and chip, the panel's counts, fold and announcements, the picker's pending choice and the
// notice's timer.
namespace korvane::UploadScreenRules {

// ---- The screen

struct Visibility {
    bool dropZone = false;
    bool checkingCard = false;
    bool listCard = false;
    bool listHeader = false;
    bool earlierStrip = false;
    bool operator==(const Visibility&) const = default;
};
// `scope` is the page's effective scope (an empty page without earlier uploads is always this
// upload's).
Visibility visibility(UploadEntries::Scope scope, UploadQueueView view, bool hasEarlier);

// A window narrower than this lays the page out narrow; exactly this width is wide.
inline constexpr double narrowBelow = 1100;
inline constexpr double columnMaxWidth = 1240;
bool isNarrow(double width);
double sidePadding(bool narrow);
// Between the list card and the bottom of the screen, when the earlier strip does not show.
double listBottomPadding(bool narrow);
inline constexpr double listAboveStripGap = 4;
inline constexpr double stripBottomPadding = 16;

struct Column {
    double x = 0;
    double width = 0;
    bool operator==(const Column&) const = default;
};
// The centred content column: both paddings kept, never wider than 1,240.
Column column(double rootWidth, bool narrow);

// ---- The list

enum class GroupPart { none, top, middle, bottom, whole };
// The rounded card that binds an expanded earlier upload to its own rows and indented notes.
std::vector<GroupPart> groupParts(const std::vector<UploadEntries::Entry>& entries);
int rowHeight(const UploadEntries::Entry& entry);
bool isFocusable(const UploadEntries::Entry& entry);
bool isUploadingRow(const UploadEntries::Entry& entry);

// What a key does in the list, before the list looks at the selection.
enum class ListKey {
    activate,
    activateUnlessFileRow,
    remove,
    showMenu,
    first,
    last,
    next,
    previous,
    standard
};
struct KeyPress {
    enum class Key { returnKey, enter, space, backspace, deleteKey, f10, home, end, down, up, other };
    Key key = Key::other;
    bool shift = false;
    // Any modifier besides the keypad's.
    bool otherModifiers = false;
};
ListKey listKey(const KeyPress& press);
enum class Move { first, last, next, previous };
// The index of the entry a move selects; none without focusable entries.
std::optional<std::size_t> moveTarget(const std::vector<UploadEntries::Entry>& entries,
                                      const std::optional<std::string>& selected, Move move);
std::optional<std::size_t> indexOf(const std::vector<UploadEntries::Entry>& entries,
                                   const std::optional<std::string>& key);

// ---- The header

struct HeaderModel {
    UploadEntries::Scope scope = UploadEntries::Scope::this_;
    int thisCount = 0;
    bool earlierAttention = false;
    bool showsScope = false;
    std::string filterLabel;
    std::vector<UploadEntries::FilterOption> options;
    std::string search;
    bool showsTools = false;
    bool showsClearHistory = false;
    bool showsJump = false;
    bool narrow = false;
    UploadEntries::Filter filter = UploadEntries::Filter::all;
    bool operator==(const HeaderModel&) const = default;
};
// The header's model for the page as it is now.
HeaderModel headerModel(UploadPage& page, const UploadQueueState& state, bool currentHidden, bool narrow);
bool isTabFilter(UploadEntries::Filter filter);
// The options shown as tabs: tab filters with files, or the current one.
std::vector<UploadEntries::FilterOption> tabOptions(const HeaderModel& model);
std::string tabLabel(const UploadEntries::FilterOption& option);
std::string menuTitle(const UploadEntries::FilterOption& option);
double searchWidth(bool narrow);
// Whether the tabs fit beside the search field (and the jump button, `jumpWidth` 0 when hidden).
bool tabsFit(const HeaderModel& model, double headerWidth, double tabsFittingWidth, double jumpWidth,
             double spacing);
struct Chip {
    bool visible = false;
    std::string title;
    std::optional<std::string> tooltip;
    std::string accessibilityLabel;
    bool operator==(const Chip&) const = default;
};
bool tabsShow(const HeaderModel& model, bool fit);
Chip chip(const HeaderModel& model, bool tabsShown);

// ---- The status panel

struct CountFigures {
    int uploaded = 0;
    int toGo = 0;
    int attention = 0;
    bool hidden = true;
    bool operator==(const CountFigures&) const = default;
};
CountFigures countFigures(const UploadQueueState& state, UploadQueueView view);
// "12 Uploaded, 30 To go"; the attention figure only when above 0.
std::string countsLabel(const CountFigures& figures);

// The quiet button gives its room to the text when the text column gets narrower than 300 and
// comes back only once the column has that room with the button in it.
class QuietFold {
public:
    static constexpr double minimumText = 300;
    bool folded() const { return folded_; }
    // A new quiet label starts unfolded and is measured again.
    void reset();
    // After a layout of the text column; true when the fold changed.
    bool measure(double columnWidth, double quietFittingWidth);

private:
    bool folded_ = false;
    double quietWidth_ = 0;
};

// The first presentation is never spoken, the same key is never spoken twice, and a panel out of
// a window records what it would have said.
class AnnouncementGate {
public:
    std::optional<UploadPresenter::Page::Announcement> next(const UploadPresenter::Presentation& presentation,
                                                            bool inWindow);

private:
    bool first_ = true;
    std::optional<UploadPresenter::Page::Announcement> announced_;
};

// ---- The photos-at-a-time picker

class ConcurrencyChoice {
public:
    struct Pending {
        int value = 0;
        int base = 0;
        bool operator==(const Pending&) const = default;
    };
    int saved = 8;
    std::optional<bool> live;
    std::optional<Pending> pending;
    bool popoverShown = false;

    // The pending choice while the popover shows and the choice was made over the saved value.
    int shown() const;
    // The segment of a value among the six choices, -1 for none.
    static int segment(int value);
    std::string label() const;
    std::string help() const;
    // A choice from the popover: true when it is to be handed on.
    bool choose(int value);
    // Every render: the stored setting wins once it changes.
    void settle(int newSaved, std::optional<bool> newLive);
    void opened();
};

// ---- The notice bar

class NoticeTimer {
public:
    // True when this notice is new: it is shown, announced and its wait starts again.
    bool show(const std::optional<UploadPage::Notice>& notice);
    const std::optional<int>& shownID() const { return shownID_; }

private:
    std::optional<int> shownID_;
};

} // namespace korvane::UploadScreenRules
