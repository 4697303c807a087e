/*
 * Shows upload entries in a recycling table and turns clicks, keys and menus into events for the
 * owner. New entries come in through apply(), which refills live cells when the keys match row for
 * row and reloads the table otherwise. The table asks for heights, cells and backgrounds through
 * its Model interface and passes input back the same way. The selection exists twice, as a key in
 * selected_ and as a row in the table; applySelection() aligns the two, and applyingSelection_
 * keeps that from being reported as the user's choice.
 */
#include "KorvaneApp/UploadsScreen/UploadListView.h"

#include "KorvaneApp/Runtime/MenuAction.h"
#include "KorvaneApp/UploadsScreen/UploadCauseCell.h"
#include "KorvaneApp/UploadsScreen/UploadCellDrawing.h"
#include "KorvaneApp/UploadsScreen/UploadDividerCell.h"
#include "KorvaneApp/UploadsScreen/UploadEarlierCell.h"
#include "KorvaneApp/UploadsScreen/UploadFileCell.h"
#include "KorvaneApp/UploadsScreen/UploadHeadingCell.h"
#include "KorvaneApp/UploadsScreen/UploadStyle.h"
#include "KorvaneApp/UploadsScreen/UploadTextCell.h"
#include "KorvaneApp/UploadsScreen/UploadToggleCell.h"
#include "KorvaneUploadText/UploadPageTexts.h"
#include "KorvaneUploadText/UploadText.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <utility>

namespace korvane {

using namespace UploadEntries;
using UploadCellDrawing::qs;
using UploadScreenRules::GroupPart;

namespace {

// The name is both the table's cell kind and what makeCell() compares against, so the two lists
// have to stay in step: a name makeCell() doesn't know ends up as a divider cell. Note, Day and
// Empty share one name and so one kind of cell. A new entry type without an overload here doesn't
// compile.
QString identifierOf(const Entry& entry) {
    struct Name {
        const char* operator()(const RowEntry&) const { return "upload-file"; }
        const char* operator()(const SharedEarlierEntry&) const { return "upload-earlier"; }
        const char* operator()(const Heading&) const { return "upload-heading"; }
        const char* operator()(const SharedCause&) const { return "upload-cause"; }
        const char* operator()(const Toggle&) const { return "upload-toggle"; }
        const char* operator()(const Note&) const { return "upload-text"; }
        const char* operator()(const Day&) const { return "upload-text"; }
        const char* operator()(const Empty&) const { return "upload-text"; }
        const char* operator()(const Divider&) const { return "upload-divider"; }
    };
    return QString::fromLatin1(std::visit(Name{}, entry));
}

UploadScreenRules::KeyPress pressOf(const QKeyEvent* event) {
    using K = UploadScreenRules::KeyPress::Key;
    // Keys not listed below leave press.key at the value a fresh KeyPress has.
    UploadScreenRules::KeyPress press;
    switch (event->key()) {
    case Qt::Key_Return:
        press.key = K::returnKey;
        break;
    case Qt::Key_Enter:
        press.key = K::enter;
        break;
    case Qt::Key_Space:
        press.key = K::space;
        break;
    case Qt::Key_Backspace:
        press.key = K::backspace;
        break;
    case Qt::Key_Delete:
        press.key = K::deleteKey;
        break;
    case Qt::Key_F10:
        press.key = K::f10;
        break;
    case Qt::Key_Home:
        press.key = K::home;
        break;
    case Qt::Key_End:
        press.key = K::end;
        break;
    case Qt::Key_Down:
        press.key = K::down;
        break;
    case Qt::Key_Up:
        press.key = K::up;
        break;
    default:
        break;
    }
    // The keypad flag says where a key sits, not what is held down, and would otherwise count as
    // another modifier. Shift with the keypad's Enter gives shift true and otherModifiers false;
    // Ctrl with Home gives shift false and otherModifiers true.
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    press.shift = modifiers.testFlag(Qt::ShiftModifier);
    press.otherModifiers = (modifiers & ~Qt::ShiftModifier) != Qt::NoModifier;
    return press;
}

} // namespace

// ---- UploadListView

UploadListView::UploadListView(QWidget* parent)
    : QWidget(parent) {
    setObjectName("UploadListView");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    table_ = new RecyclingTable(this);
    layout->addWidget(table_);
    // entries_ already points to an empty vector here, since member initializers run before this
    // body, so a table that asks for its rows at once gets 0.
    table_->setModel(this);
}

int UploadListView::rowCount() const {
    return static_cast<int>(entries().size());
}

int UploadListView::rowHeight(int row) const {
    if (row < 0 || row >= rowCount()) {
        return 30;
    }
    return UploadScreenRules::rowHeight(entries()[static_cast<std::size_t>(row)]);
}

// Expects a row below rowCount(); unlike rowHeight() it has no fallback for others.
// configureCell() relies on the same.
QString UploadListView::cellKind(int row) const {
    return identifierOf(entries()[static_cast<std::size_t>(row)]);
}

// What a row's cell says as an accessibility element, for readers that reach the row while it
// has no live cell; a divider says nothing.
QString UploadListView::accessibleText(int row) const {
    if (row < 0 || row >= rowCount()) {
        return {};
    }
    return std::visit(
        [](const auto& entry) -> QString {
            using T = std::decay_t<decltype(entry)>;
            if constexpr (std::is_same_v<T, RowEntry>) {
                return qs(UploadPresenter::Page::rowLabel(entry));
            } else if constexpr (std::is_same_v<T, SharedEarlierEntry>) {
                return qs(UploadPresenter::Page::earlierLabel(entry->presentation));
            } else if constexpr (std::is_same_v<T, Heading> || std::is_same_v<T, Toggle> ||
                                 std::is_same_v<T, Day>) {
                return qs(entry.title);
            } else if constexpr (std::is_same_v<T, SharedCause>) {
                return qs(entry->group.title);
            } else if constexpr (std::is_same_v<T, Note> || std::is_same_v<T, Empty>) {
                return qs(entry.text);
            } else {
                return {};
            }
        },
        entries()[static_cast<std::size_t>(row)]);
}

// A file row's status tip, as its cell gives it.
QString UploadListView::accessibleHelp(int row) const {
    if (row < 0 || row >= rowCount()) {
        return {};
    }
    const auto* file = std::get_if<RowEntry>(&entries()[static_cast<std::size_t>(row)]);
    return file && file->status->tip ? qs(*file->status->tip) : QString();
}

bool UploadListView::accessibleShowMenu(int row) {
    return showMenuOfRow(row);
}

QWidget* UploadListView::makeCell(const QString& identifier) {
    UploadEntryCell* cell = nullptr;
    if (identifier == "upload-file") {
        cell = new UploadFileCell;
    } else if (identifier == "upload-earlier") {
        cell = new UploadEarlierCell;
    } else if (identifier == "upload-heading") {
        cell = new UploadHeadingCell;
    } else if (identifier == "upload-cause") {
        cell = new UploadCauseCell;
    } else if (identifier == "upload-toggle") {
        cell = new UploadToggleCell;
    } else if (identifier == "upload-text") {
        cell = new UploadTextCell;
    } else {
        cell = new UploadDividerCell;
    }
    // Subscribed once, when the cell is made, and not in configureCell(): a cell is filled again
    // for many rows, and each further subscription would make one click fire again.
    wire(cell);
    return cell;
}

void UploadListView::wire(UploadEntryCell* cell) {
    // The cells live inside the list's table and go with it, so they may call back directly.
    if (auto* file = dynamic_cast<UploadFileCell*>(cell)) {
        // Read when the cell is made, so thumbnails should be set before the first file cells
        // appear; setting it later doesn't reach cells that already exist.
        file->thumbnails = thumbnails;
        file->onAction.subscribe(lifetime_, [this](const RowEntry& row) { onRowAction(row); });
        file->onMore.subscribe(lifetime_, [this](const RowEntry& row, QWidget* at) {
            // applySelection() doesn't report, so onSelect is raised here by hand. The row is
            // looked up only afterwards, because a handler may call apply() and move or drop it.
            applySelection(row.key);
            onSelect(row.key);
            const auto index = UploadScreenRules::indexOf(entries(), row.key);
            if (!index) {
                return;
            }
            if (auto* menu = menuForRow(static_cast<int>(*index))) {
                popUp(menu, at);
            }
        });
    } else if (auto* cause = dynamic_cast<UploadCauseCell*>(cell)) {
        cause->onAction.subscribe(
            lifetime_, [this](const UploadPresenter::AttentionGroup& group) { onCauseAction(group); });
    } else if (auto* earlier = dynamic_cast<UploadEarlierCell*>(cell)) {
        earlier->onAgain.subscribe(lifetime_, [this](const EarlierEntry& entry) { onEarlierAgain(entry); });
    }
}

// A reused cell still carries the state of its last row, so compactness, content and selection are
// all set again. The selection is compared by key, which stays right when rows shift.
void UploadListView::configureCell(QWidget* widget, int row) {
    auto* cell = static_cast<UploadEntryCell*>(widget);
    cell->setCompact(compact_);
    const auto& entry = entries()[static_cast<std::size_t>(row)];
    cell->configure(entry);
    cell->setSelected(selected_ && *selected_ == UploadEntries::key(entry));
}

bool UploadListView::shouldSelectRow(int row) const {
    return row >= 0 && row < rowCount() &&
           UploadScreenRules::isFocusable(entries()[static_cast<std::size_t>(row)]);
}

void UploadListView::refreshCellSelection() {
    for (const auto& [row, cell] : table_->liveCells()) {
        static_cast<UploadEntryCell*>(cell)->setSelected(row == table_->selectedRow());
    }
}

// The cells are redrawn for each change, but only a change from outside applySelection() and the
// reload goes on to selected_ and onSelect. Without that test, a reload that drops the table's row
// would also wipe the remembered key and tell the owner that nothing is selected.
void UploadListView::selectionChanged() {
    refreshCellSelection();
    if (applyingSelection_) {
        return;
    }
    const int row = table_->selectedRow();
    selected_ = row >= 0 && row < rowCount()
                    ? std::optional<std::string>(UploadEntries::key(entries()[static_cast<std::size_t>(row)]))
                    : std::nullopt;
    onSelect(selected_);
}

void UploadListView::paintRowBackground(QPainter& painter, int row, const QRect& rect) {
    if (row < 0 || row >= static_cast<int>(parts_.size())) {
        return;
    }
    const auto part = parts_[static_cast<std::size_t>(row)];
    if (part == GroupPart::none) {
        return;
    }
    // Each row paints its slice of one shared card. The card is stretched by the corner radius
    // past an edge that joins a neighbour, and the clip cuts off the rounded part. For a row from
    // 100 to 140, top gives a card from 100 to 152, so only its upper corners show round; middle
    // gives 88 to 152 and shows straight sides only.
    QRectF card = QRectF(rect).adjusted(RecyclingTable::rowInset, 0, -RecyclingTable::rowInset, 0);
    if (part == GroupPart::top || part == GroupPart::middle) {
        card.setBottom(card.bottom() + 12);
    }
    if (part == GroupPart::bottom || part == GroupPart::middle) {
        card.setTop(card.top() - 12);
    }
    painter.save();
    painter.setClipRect(rect);
    QPainterPath path;
    path.addRoundedRect(card, 12, 12);
    painter.fillPath(path, UploadStyle::wash().resolve(this));
    painter.restore();
}

// Makes the key and the table's row agree without raising onSelect; callers that act for the user
// raise it themselves. A key that isn't among the entries clears the selection. The cells are
// refreshed at the end even when the table already had the right row, since then selectRow() isn't
// called and nothing else would update them.
void UploadListView::applySelection(const std::optional<std::string>& key) {
    const auto index = UploadScreenRules::indexOf(entries(), key);
    selected_ = index ? key : std::nullopt;
    applyingSelection_ = true;
    if (!index) {
        if (table_->selectedRow() >= 0) {
            table_->selectRow(-1);
        }
    } else if (table_->selectedRow() != static_cast<int>(*index)) {
        table_->selectRow(static_cast<int>(*index));
    }
    applyingSelection_ = false;
    refreshCellSelection();
}

void UploadListView::apply(std::vector<Entry> entries, std::optional<std::string> selected) {
    apply(std::make_shared<const std::vector<Entry>>(std::move(entries)), std::move(selected));
}

void UploadListView::apply(UploadEntries::SharedEntries entries, std::optional<std::string> selected) {
    // entries() dereferences the pointer without a test, so a null one is replaced by an empty
    // list.
    if (!entries) {
        entries = std::make_shared<const std::vector<Entry>>();
    }
    // The previous list is held until the end of the call, because the comparisons below read old
    // and new entries side by side.
    const UploadEntries::SharedEntries before = std::exchange(entries_, std::move(entries));
    const std::vector<Entry>& old = *before;
    const std::vector<Entry>& now = *entries_;
    const auto oldParts = std::move(parts_);
    parts_ = UploadScreenRules::groupParts(now);
    // True only for the same keys in the same order. A progress change in b keeps [a, b] as it is
    // and takes the cheap path; going from [a, b, c] to [a, c, b] reloads, though nothing was
    // added or removed.
    const bool sameKeys = old.size() == now.size() &&
                          std::equal(old.begin(), old.end(), now.begin(), [](const Entry& a, const Entry& b) {
                              return UploadEntries::key(a) == UploadEntries::key(b);
                          });
    if (sameKeys) {
        // Only a changed height matters to rows out of view; the whole value is compared only for
        // the rows that have a cell, which keeps a tick of thousands of rows cheap.
        std::vector<int> resized;
        for (std::size_t i = 0; i < now.size(); ++i) {
            if (UploadScreenRules::rowHeight(old[i]) != UploadScreenRules::rowHeight(now[i])) {
                resized.push_back(static_cast<int>(i));
            }
        }
        for (const auto& [row, cell] : table_->liveCells()) {
            const auto index = static_cast<std::size_t>(row);
            // Both lists have the same size here, so one bound covers old and now.
            if (index < now.size() && !(old[index] == now[index])) {
                static_cast<UploadEntryCell*>(cell)->configure(now[index]);
            }
        }
        if (!resized.empty()) {
            table_->noteHeightOfRowsChanged(resized);
        }
        // A cell filled again repaints itself; the whole list is painted again only when the
        // group cards behind the rows changed, not on every tick of one row's bar.
        if (parts_ != oldParts) {
            table_->viewport()->update();
        }
    } else {
        ++reloads_;
        // Selection changes during the reload are the table's own doing and must not reach
        // onSelect; applySelection() below puts the key on its new row.
        applyingSelection_ = true;
        table_->reloadData();
        applyingSelection_ = false;
    }
    // Runs after both paths, as it needs the new entries and heights in place. The hidden state
    // comes last because it measures the rows as they now lie.
    applySelection(selected);
    updateCurrentHidden();
}

void UploadListView::setCompact(bool compact) {
    if (compact_ == compact) {
        return;
    }
    compact_ = compact;
    // Only live cells need telling; others get the value in configureCell() when they are next
    // filled.
    for (const auto& [row, cell] : table_->liveCells()) {
        static_cast<UploadEntryCell*>(cell)->setCompact(compact);
    }
}

// The pointer leads into the current list, so don't keep it across apply(), which may free that
// list. Null when the key isn't found.
const Entry* UploadListView::entry(const std::string& key) const {
    const auto index = UploadScreenRules::indexOf(entries(), key);
    return index ? &entries()[*index] : nullptr;
}

// Hidden means that there is an uploading row and none of them touches the visible part. With the
// only one at 0 to 40 and the view showing 200 to 600 it is true; with no uploading row, or a view
// without height, it is false. The event is raised only when the answer changes, so calling this
// on each scroll is fine.
void UploadListView::updateCurrentHidden() {
    bool hidden = false;
    const auto visible = table_->visibleRect();
    bool any = false;
    if (visible.height() > 0) {
        hidden = true;
        for (std::size_t i = 0; i < entries().size(); ++i) {
            if (!UploadScreenRules::isUploadingRow(entries()[i])) {
                continue;
            }
            any = true;
            if (table_->rectOfRow(static_cast<int>(i)).intersects(visible)) {
                hidden = false;
                break;
            }
        }
    }
    hidden = hidden && any;
    if (hidden != currentHidden_) {
        currentHidden_ = hidden;
        onCurrentHiddenChange(hidden);
    }
}

void UploadListView::scrolled() {
    updateCurrentHidden();
}

void UploadListView::jumpToCurrent() {
    for (std::size_t i = 0; i < entries().size(); ++i) {
        if (UploadScreenRules::isUploadingRow(entries()[i])) {
            // Goes to the first uploading row and leaves the selection alone. The offset is kept
            // from going below 0.
            table_->scrollToOffset(std::max(0, table_->rectOfRow(static_cast<int>(i)).top()));
            updateCurrentHidden();
            return;
        }
    }
}

// The result tells keyPressed() whether the key was used. Toggles and earlier uploads raise
// onToggle, a file row raises its action if its status has one, and anything else gives false.
bool UploadListView::activateSelection() {
    const auto* entry = selected_ ? this->entry(*selected_) : nullptr;
    if (!entry) {
        return false;
    }
    if (const auto* toggle = std::get_if<Toggle>(entry)) {
        onToggle(toggle->key);
        return true;
    }
    if (const auto* earlier = UploadEntries::earlierOf(*entry)) {
        onToggle(earlier->key);
        return true;
    }
    if (const auto* row = std::get_if<RowEntry>(entry); row && row->status->action) {
        onRowAction(*row);
        return true;
    }
    return false;
}

bool UploadListView::removeSelection() {
    const auto* entry = selected_ ? this->entry(*selected_) : nullptr;
    const auto* row = entry ? std::get_if<RowEntry>(entry) : nullptr;
    // A file that is uploading can't be removed from here. For others only the command is raised;
    // the row stays until the owner calls apply() without it.
    if (!row || row->item->status == UploadItemStatus::uploading) {
        return false;
    }
    onRowCommand(*row, UploadPresenter::Commands::RowCommand::remove);
    return true;
}

void UploadListView::showMenuOfSelection() {
    const auto index = UploadScreenRules::indexOf(entries(), selected_);
    if (!index) {
        return;
    }
    QWidget* view = table_->viewAtRow(static_cast<int>(*index), true);
    if (auto* menu = menuForRow(static_cast<int>(*index))) {
        popUp(menu, view);
    }
}

bool UploadListView::showMenuOfRow(int row) {
    if (row < 0 || row >= rowCount()) {
        return false;
    }
    auto* menu = menuForRow(row);
    if (!menu) {
        return false;
    }
    // The menu was built first, so a row without one leaves the selection untouched. The key is a
    // copy, since handlers of onSelect may replace the entries.
    const auto key = UploadEntries::key(entries()[static_cast<std::size_t>(row)]);
    applySelection(key);
    onSelect(key);
    popUp(menu, table_->viewAtRow(row, true));
    return true;
}

void UploadListView::move(UploadScreenRules::Move move) {
    const auto target = UploadScreenRules::moveTarget(entries(), selected_, move);
    if (!target) {
        return;
    }
    const auto key = UploadEntries::key(entries()[*target]);
    applySelection(key);
    // Scrolls before onSelect is raised: target is a position in the current entries, and a
    // handler may put other entries in place.
    table_->scrollRowToVisible(static_cast<int>(*target));
    onSelect(key);
}

bool UploadListView::keyPressed(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // The owner gets Escape first; the selection is cleared only when onEscape returns false.
        // Either way the key counts as handled.
        if (!onEscape()) {
            applySelection(std::nullopt);
            onSelect(std::nullopt);
        }
        return true;
    }
    using UploadScreenRules::ListKey;
    switch (UploadScreenRules::listKey(pressOf(event))) {
    case ListKey::activate:
        return activateSelection();
    case ListKey::activateUnlessFileRow: {
        const auto* entry = selected_ ? this->entry(*selected_) : nullptr;
        // On a file row the key is left unhandled and its action doesn't run, while a selected
        // toggle or earlier upload still opens or closes.
        if (entry && std::holds_alternative<RowEntry>(*entry)) {
            return false;
        }
        return activateSelection();
    }
    case ListKey::remove:
        return removeSelection();
    case ListKey::showMenu:
        showMenuOfSelection();
        return true;
    case ListKey::first:
        move(UploadScreenRules::Move::first);
        return true;
    case ListKey::last:
        move(UploadScreenRules::Move::last);
        return true;
    case ListKey::next:
        move(UploadScreenRules::Move::next);
        return true;
    case ListKey::previous:
        move(UploadScreenRules::Move::previous);
        return true;
    case ListKey::standard:
        break;
    }
    return false;
}

void UploadListView::clicked(int row) {
    if (row < 0 || row >= rowCount()) {
        return;
    }
    const auto& entry = entries()[static_cast<std::size_t>(row)];
    if (UploadEntries::earlierOf(entry) || std::holds_alternative<Toggle>(entry)) {
        // Copied before the events, because a handler of onSelect may call apply() and free the
        // entry that onToggle is about to name. Clicks on other kinds of row do nothing here.
        const auto key = UploadEntries::key(entry);
        onSelect(key);
        onToggle(key);
    }
}

QMenu* UploadListView::menuForRow(int row) {
    if (row < 0 || row >= rowCount()) {
        return nullptr;
    }
    const auto& entry = entries()[static_cast<std::size_t>(row)];
    auto* menu = new QMenu(this);
    // A menu that is shown deletes itself on closing. One that is never shown stays until its
    // caller or the list, its parent, deletes it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (const auto* file = std::get_if<RowEntry>(&entry)) {
        const auto items = UploadPresenter::Commands::rowMenu(*file, webHost(), slug());
        for (const auto& item : items) {
            if (item.separatorBefore) {
                menu->addSeparator();
            }
            menu->addAction(new MenuAction(
                qs(item.label), "",
                [this, row = *file, command = item.command] { onRowCommand(row, command); }, menu));
        }
    } else if (const auto* earlier = UploadEntries::earlierOf(entry)) {
        for (const auto& item :
             UploadPresenter::Commands::earlierMenu(earlier->group, UploadText::locale())) {
            if (item.separatorBefore) {
                menu->addSeparator();
            }
            menu->addAction(new MenuAction(
                qs(item.label), "",
                [this, e = *earlier, command = item.command] { onEarlierCommand(e, command); }, menu));
        }
    }
    // Rows such as headings and dividers add no actions, and callers take null to mean that there
    // is nothing to pop up.
    if (menu->actions().isEmpty()) {
        delete menu;
        return nullptr;
    }
    return menu;
}

void UploadListView::popUp(QMenu* menu, QWidget* at) {
    shownMenu_ = menu;
    // Opens at the lower left corner of the given widget, so for a cell 40 high at (0, 40) in its
    // own coordinates, or at the mouse pointer when there is no widget.
    menu->popup(at ? at->mapToGlobal(QPoint(0, at->height())) : QCursor::pos());
}

void UploadListView::contextMenuRequested(int row, QPoint global) {
    // menuForRow() returns null for a row out of range, which is what makes the index below valid.
    // Unlike showMenuOfRow(), the menu opens at the point asked for and the row isn't fetched from
    // the table.
    auto* menu = menuForRow(row);
    if (!menu) {
        return;
    }
    const auto key = UploadEntries::key(entries()[static_cast<std::size_t>(row)]);
    applySelection(key);
    onSelect(key);
    shownMenu_ = menu;
    menu->popup(global);
}

} // namespace korvane
