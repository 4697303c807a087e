/*
 * Lays out a model's items as rows of cells in sections and keeps widgets just for the rows in
 * view, taking them from a pool and giving them back as the view scrolls. A reload reads the item
 * count, turns the model's layout into frames with absolute content positions, matches live cells
 * to items by key and ends in the layout pass that scrolling and resizing also run. Hit testing,
 * keyboard steps and the drag rectangle work from those frames, so they also cover items without a
 * cell. Positions are in content coordinates until a widget is placed, when the scroll offset is
 * taken off. User input changes the selection through one path that tells the model, while
 * programmatic changes do so silently.
 */
#include "UI/RecyclingGrid.h"

#include "UI/Animation.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

// The reuse kinds of the grid's widgets: the items' cells and the sections' headers.
const QString cellKind = QStringLiteral("cell");
const QString headerKind = QStringLiteral("header");

// One item of the grid as assistive technology sees it, whether or not it has a live cell; its
// name is the item's accessible text, read when asked so that it follows the data.
class ItemAccessible final : public RecyclingElementAccessible {
public:
    using RecyclingElementAccessible::RecyclingElementAccessible;

    // Other kinds of text, and an element no longer valid, give an empty string.
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name && isValid()
                   ? static_cast<RecyclingGrid*>(view())->accessibleTextOfItem(element())
                   : QString();
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State state = RecyclingElementAccessible::state();
        state.multiSelectable = !state.invalid;
        return state;
    }
};

// Assistive technology sees a list with an element per item.
class GridAccessible final : public RecyclingViewAccessible {
public:
    explicit GridAccessible(RecyclingGrid* grid)
        : RecyclingViewAccessible(grid, QAccessible::List) {}

    // The point comes in screen coordinates and is mapped to the viewport, where itemAtPoint adds
    // the scroll offset; between items the index passed on is -1.
    QAccessibleInterface* childAt(int x, int y) const override {
        return child(grid()->itemAtPoint(grid()->viewport()->mapFromGlobal(QPoint(x, y))));
    }

protected:
    QAccessibleInterface* makeElement(int item) const override { return new ItemAccessible(grid(), item); }

private:
    RecyclingGrid* grid() const { return static_cast<RecyclingGrid*>(widget()); }
};

// The drag selection's rectangle over the cells: a faint wash of the selection colour inside a
// line of it. The pointer goes through to the grid.
class SelectionBandView final : public QWidget {
public:
    explicit SelectionBandView(QWidget* parent)
        : QWidget(parent) {
        setObjectName("SelectionBand");
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QColor tint = palette().color(QPalette::Highlight);
        QColor wash = tint;
        wash.setAlphaF(0.18);
        QColor line = tint;
        line.setAlphaF(0.8);
        painter.fillRect(rect(), wash);
        painter.setPen(QPen(line, 1));
        // A pen one unit wide is centred on its path, so the path is moved in by half a unit to
        // fill whole pixels and stay inside the widget: for a width of 100 it runs from 0.5 to
        // 99.5 and the line covers 0 to 100.
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
};

} // namespace

// A drag selection from the press on empty space until endBand. `base` stays what it was at the
// press, apart from items a reload cuts off, while `touched` is worked out anew on each update, so
// an item the rectangle leaves again goes back to its state in `base`.
struct RecyclingGrid::Band {
    // On its own in place of the selection, added to it (Shift), or turning it over (Ctrl).
    enum class Mode { replace, extend, toggle };
    Mode mode = Mode::replace;
    // Where the button went down, in content coordinates: it stays put as the grid scrolls.
    QPoint anchor;
    // Where the pointer is now, in the viewport.
    QPoint pointer;
    // The pointer went past the drag distance: until then the press is a click.
    bool started = false;
    // The selection the drag works on, and the items under the rectangle.
    std::set<int> base;
    std::set<int> touched;
};

RecyclingGrid::RecyclingGrid(QWidget* parent)
    : RecyclingView(parent, "RecyclingGrid", 40)
    , cells_(viewport()) {
    installAccessibility<RecyclingGrid, GridAccessible>();
}

RecyclingGrid::~RecyclingGrid() {
    // Both animations call back into the grid through a captured `this`, so they go before the
    // cells and maps their frames use.
    slide_.reset();
    autoScroll_.reset();
    // The cells go before the maps that track them: the widget base would delete them later.
    keys_.clear();
    live_.clear();
    liveHeaders_.clear();
    cells_.deleteAll();
}

void RecyclingGrid::setModel(Model* source) {
    // The running drag ends while source_ is still the old model, since clearing the highlights of
    // the live cells calls it.
    endBand(false);
    source_ = source;
    // Item numbers mean nothing in another model, so the selection is dropped here, without a
    // selectionChanged call.
    selected_.clear();
    footer_ = source_ ? source_->footer() : nullptr;
    if (footer_) {
        footer_->setParent(viewport());
    }
    header_ = source_ ? source_->header() : nullptr;
    if (header_) {
        header_->setParent(viewport());
    }
    reloadData();
}

// Turns the model's sections into frames stacked from the top inset down, each starting where the
// last one ended. Seven items in 3 columns, with row height 50, row spacing 10, a header of 20 and
// a section inset of 5, starting at 0, give rowsTop 25, 3 rows and bottom 25 + 150 + 20 = 195. It
// needs count_ to be current, and it makes earlier pointers into frames_ invalid.
void RecyclingGrid::readLayout() {
    if (!source_) {
        return;
    }
    layout_ = source_->layoutForWidth(viewport()->width());
    // Columns and the row pitch (height plus spacing) are divisors later on, so a model's zero or
    // negative values are raised here.
    layout_.columns = std::max(1, layout_.columns);
    layout_.rowHeight = std::max(1, layout_.rowHeight);
    layout_.rowSpacing = std::max(0, layout_.rowSpacing);
    frames_.clear();
    int first = 0;
    int top = layout_.topInset;
    const auto add = [&](const Section& section) {
        Frame frame;
        frame.first = first;
        // Sections can't claim more items than are left: with 10 items, sections of 6 and 8 get 6
        // and 4. This keeps the frames' items consecutive and below count_.
        frame.items = std::clamp(section.items, 0, count_ - first);
        frame.columns = std::max(1, section.columns > 0 ? section.columns : layout_.columns);
        frame.rowHeight = std::max(1, section.rowHeight > 0 ? section.rowHeight : layout_.rowHeight);
        frame.top = top;
        frame.header = std::max(0, section.headerHeight);
        frame.rowsTop = top + frame.header + std::max(0, section.topInset);
        const int rows = (frame.items + frame.columns - 1) / frame.columns;
        frame.bottom = frame.rowsTop + rows * frame.rowHeight + std::max(0, rows - 1) * layout_.rowSpacing;
        frames_.push_back(frame);
        first += frame.items;
        top = frame.bottom;
    };
    for (const Section& section : layout_.sections) {
        add(section);
    }
    // Items the sections don't cover go into a last section with the layout's own columns and row
    // height and no header. A model without sections gets one such frame for everything, so with a
    // source frames_ is never empty after this.
    if (first < count_ || frames_.empty()) {
        add(Section{count_ - first, 0, 0, 0, 0});
    }
}

// Finds the section by binary search on the frames' first items. With frames of 5, 0 and 3 items,
// the firsts are 0, 5 and 5; item 5 finds the end, and one step back is the third frame, which
// holds it. The pointer lasts until the next readLayout.
const RecyclingGrid::Frame* RecyclingGrid::frameOfItem(int item) const {
    if (item < 0 || item >= count_ || frames_.empty()) {
        return nullptr;
    }
    // The last frame starting at or before the item; empty sections start where the next does.
    auto it = std::upper_bound(frames_.begin(), frames_.end(), item,
                               [](int value, const Frame& frame) { return value < frame.first; });
    while (it != frames_.begin()) {
        --it;
        if (item < it->first + it->items) {
            return &*it;
        }
    }
    return nullptr;
}

int RecyclingGrid::sectionOfItem(int item) const {
    const Frame* frame = frameOfItem(item);
    // The frame points into frames_, so its distance from the start is the section number.
    return frame ? static_cast<int>(frame - frames_.data()) : -1;
}

int RecyclingGrid::firstItemOfSection(int section) const {
    return section >= 0 && section < sectionCount() ? frames_[std::size_t(section)].first : -1;
}

QRect RecyclingGrid::rectOfSectionHeader(int section) const {
    if (section < 0 || section >= sectionCount() || frames_[std::size_t(section)].header <= 0) {
        return {};
    }
    const Frame& frame = frames_[std::size_t(section)];
    return QRect(0, frame.top, viewport()->width(), frame.header);
}

// A running slide is ended first, so that no starting place from before the reload is used for the
// new arrangement.
void RecyclingGrid::reloadData(const std::set<QString>& changed) {
    endSlide();
    reload(changed);
}

// Reloads at once and then moves cells from where they were to where they now belong. The old
// places are noted by cell and not by item, because a cell follows its key to another item number.
// With no duration, or with motion not allowed, the cells just stay at their new places.
void RecyclingGrid::reloadDataAnimated(const std::set<QString>& changed, double duration) {
    std::map<QWidget*, QRect> shown;
    for (const auto& [item, cell] : live_) {
        // Noted before endSlide puts the cells at their ends, so a reload during a slide goes on
        // from where the cells are seen. Content coordinates keep the place right if the reload
        // changes the scroll offset.
        shown[cell] = cell->geometry().translated(0, scrollOffset());
    }
    endSlide();
    reload(changed);
    if (duration <= 0 || !motionAllowed(this)) {
        return;
    }
    for (const auto& [item, cell] : live_) {
        if (const auto found = shown.find(cell); found != shown.end() && found->second != rectOfItem(item)) {
            slideFrom_[cell] = found->second;
        }
    }
    if (slideFrom_.empty()) {
        return;
    }
    if (!slide_) {
        slide_ = std::make_unique<KeyedAnimations>(viewport());
        slide_->onFrame = [this] { slideFrame(); };
    }
    slide_->add("slide", Animation{.keyPath = "slide",
                                   .from = {0},
                                   .to = {1},
                                   .duration = duration,
                                   .curve = TimingCurve::easeInEaseOut()});
    // The reload has already put the cells at their new places; they go back to the start of the
    // slide now instead of showing at the end until the first frame.
    for (const auto& [item, cell] : live_) {
        place(item, cell);
    }
}

bool RecyclingGrid::isSliding() const {
    return slide_ && slide_->contains("slide") && !slideFrom_.empty();
}

// The starting places are cleared before the cells are placed, since place would otherwise still
// work between the two rectangles. When nothing slides, the cells are left alone.
void RecyclingGrid::endSlide() {
    if (slide_) {
        slide_->removeAll();
    }
    if (slideFrom_.empty()) {
        return;
    }
    slideFrom_.clear();
    for (const auto& [item, cell] : live_) {
        place(item, cell);
    }
}

void RecyclingGrid::slideFrame() {
    // Once the animation has run out it is no longer held, and this frame finishes the slide by
    // clearing the starting places.
    if (!slide_->contains("slide")) {
        endSlide();
        return;
    }
    for (const auto& [item, cell] : live_) {
        if (slideFrom_.contains(cell)) {
            place(item, cell);
        }
    }
}

// Item cells go back to the pool through here, so that a cell reused for another item doesn't set
// off from the place its former item had. Headers never slide and are given back directly.
void RecyclingGrid::release(QWidget* cell) {
    slideFrom_.erase(cell);
    cells_.giveBack(cell);
}

// Brings cells in line with the model's items. A visible item whose key has a live cell keeps that
// cell and is configured again if its key is in `changed`, so callers must name each key whose
// content differs. Cells left over are recycled, and layoutCells then fills the items still
// without one.
void RecyclingGrid::reload(const std::set<QString>& changed) {
    if (!source_) {
        // Without a source the cells wait unbound; nothing may ask the old source any more.
        for (auto& [item, cell] : live_) {
            cell->hide();
            release(cell);
        }
        live_.clear();
        count_ = 0;
        footer_ = nullptr;
        header_ = nullptr;
        return;
    }
    count_ = source_->itemCount();
    // The count is read first because readLayout shares out count_ among the sections.
    readLayout();
    // Cells stay with their keys: a cell whose key moved to another item keeps its content.
    std::map<QString, QWidget*> byKey;
    // The map holds one cell for each key, so this relies on the live items having distinct keys.
    for (const auto& [item, cell] : live_) {
        byKey[keys_[cell]] = cell;
    }
    live_.clear();
    std::set<int> kept;
    // The selection is kept by item number and is cut here to the new count, without telling the
    // model.
    for (auto it = selected_.begin(); it != selected_.end();) {
        it = *it >= count_ ? selected_.erase(it) : std::next(it);
    }
    // The scroll range follows the new content before the visible rectangle is read, so the cells
    // are matched against the view as it will be.
    updateScrollBar();
    const auto visible = visibleRect();
    for (int item = 0; item < count_; ++item) {
        if (!rectOfItem(item).intersects(visible)) {
            // Rows are in order: past the view nothing more is visible.
            if (rectOfItem(item).top() > visible.bottom()) {
                break;
            }
            continue;
        }
        const QString key = source_->keyOfItem(item);
        if (auto found = byKey.find(key); found != byKey.end()) {
            live_[item] = found->second;
            byKey.erase(found);
            if (changed.contains(key)) {
                source_->configureCell(live_[item], item);
            }
        }
    }
    for (auto& [key, cell] : byKey) {
        source_->cellRecycled(cell);
        cell->hide();
        release(cell);
    }
    // Headers carry little: those in view are filled again for whatever section is now there.
    for (auto& [section, header] : liveHeaders_) {
        header->hide();
        cells_.giveBack(header);
    }
    liveHeaders_.clear();
    layoutCells();
    // Both sets are cut to the new count before updateBand, which finds the touched items again
    // from the new frames; `base` isn't found again, and the release would start from it.
    if (band_) {
        // The items under a running drag are those at its rectangle now.
        for (auto* items : {&band_->base, &band_->touched}) {
            for (auto it = items->begin(); it != items->end();) {
                it = *it >= count_ ? items->erase(it) : std::next(it);
            }
        }
        updateBand();
    }
    viewport()->update();
}

// For a change of width or layout with the same items: the frames are rebuilt and the cells moved,
// but cells that stay in view are not configured again.
void RecyclingGrid::invalidateLayout() {
    readLayout();
    updateScrollBar();
    layoutCells();
}

// The item's place in content coordinates, or a null rectangle for a number out of range. Both
// edges are rounded from the exact position, so rounding errors don't add up across a row. A
// viewport of 320 with insets of 10, spacing 10 and 3 columns gives a cell width of 93.33: the
// columns run 10 to 103, 113 to 207 and 217 to 310, and so are 93, 94 and 93 wide.
QRect RecyclingGrid::rectOfItem(int item) const {
    const Frame* frame = frameOfItem(item);
    if (!frame) {
        return {};
    }
    const int local = item - frame->first;
    const int row = local / frame->columns;
    const int column = local % frame->columns;
    const double inner = viewport()->width() - layout_.leftInset - layout_.rightInset;
    const double width = (inner - layout_.spacing * (frame->columns - 1)) / frame->columns;
    const int x = layout_.leftInset + static_cast<int>(std::round(column * (width + layout_.spacing)));
    const int right =
        layout_.leftInset + static_cast<int>(std::round(column * (width + layout_.spacing) + width));
    // In a viewport too narrow for its insets and spacing the right edge can fall before the left
    // one; the width then becomes 0.
    return QRect(x, frame->rowsTop + row * (frame->rowHeight + layout_.rowSpacing), std::max(0, right - x),
                 frame->rowHeight);
}

// Takes a point in the viewport. The division gives a point in the gap below a row to that row,
// and the test against the item's rectangle then refuses it: with height 50 and spacing 10, y 55
// gives row 0, which ends at 49. The sections don't overlap, so the search stops at the first one
// that spans the point.
int RecyclingGrid::itemAtPoint(QPoint point) const {
    const QPoint content = point + QPoint(0, scrollOffset());
    for (const Frame& frame : frames_) {
        if (content.y() < frame.rowsTop || content.y() >= frame.bottom || frame.items == 0) {
            continue;
        }
        const int row = (content.y() - frame.rowsTop) / (frame.rowHeight + layout_.rowSpacing);
        for (int column = 0; column < frame.columns; ++column) {
            const int local = row * frame.columns + column;
            if (local < frame.items && rectOfItem(frame.first + local).contains(content)) {
                return frame.first + local;
            }
        }
        return -1;
    }
    return -1;
}

QWidget* RecyclingGrid::cellOfItem(int item) const {
    const auto found = live_.find(item);
    return found == live_.end() ? nullptr : found->second;
}

int RecyclingGrid::contentHeight() const {
    // The header widget adds nothing here, because it fills the top inset that the frames already
    // start below.
    const int rowsEnd = frames_.empty() ? layout_.topInset : frames_.back().bottom;
    return rowsEnd + (footer_ ? layout_.footerHeight : 0);
}

// Does nothing for an item wholly in view or out of range. At offset 100 in a view 200 high, an
// item from 280 to 339 is 180 from the top edge and 40 past the bottom one, so the grid scrolls to
// 340 - 200 = 140. The added 1 is there because QRect::bottom is the last row inside the
// rectangle.
void RecyclingGrid::scrollItemToVisible(int item) {
    const QRect rect = rectOfItem(item);
    if (rect.isNull()) {
        return;
    }
    const int top = scrollOffset();
    const int height = viewport()->height();
    if (rect.top() >= top && rect.bottom() < top + height) {
        return;
    }
    // Whichever edge is nearer.
    if (std::abs(rect.top() - top) <= std::abs(rect.bottom() + 1 - (top + height))) {
        scrollToOffset(rect.top());
    } else {
        scrollToOffset(rect.bottom() + 1 - height);
    }
}

// Sets the selection without calling selectionChanged; userSelect does that for the user's
// changes. Numbers out of range are dropped. source_ is used just for live cells, and a reload
// without a source leaves none.
void RecyclingGrid::setSelectedItems(std::set<int> items) {
    for (auto it = items.begin(); it != items.end();) {
        it = *it < 0 || *it >= count_ ? items.erase(it) : std::next(it);
    }
    selected_ = std::move(items);
    // A cursor outside the new selection moves to its lowest item. With an empty selection it
    // stays, so the arrows go on from where the user was.
    if (!selected_.empty() && !selected_.contains(cursor_)) {
        cursor_ = *selected_.begin();
    }
    for (const auto& [item, cell] : live_) {
        source_->setCellSelected(cell, selected_.contains(item));
    }
}

void RecyclingGrid::toggleItem(int item) {
    if (item < 0 || item >= count_) {
        return;
    }
    std::set<int> items = selected_;
    if (!items.erase(item)) {
        items.insert(item);
    }
    cursor_ = item;
    userSelect(std::move(items));
    // Set again because setSelectedItems moves the cursor off an item that was just deselected:
    // with 2 and 5 selected, turning 5 off puts it on 2, and this brings it back to 5. The
    // assignment before the call lets selectionChanged find the new cursor when the item was
    // added.
    cursor_ = item;
}

QString RecyclingGrid::accessibleTextOfItem(int item) const {
    return source_ && item >= 0 && item < count_ ? source_->accessibleText(item) : QString();
}

// The path for the user's changes: the model hears of a real change once the selection is in
// place. `added` must be worked out before selected_ is replaced, and it is empty when items were
// just deselected.
void RecyclingGrid::userSelect(std::set<int> items) {
    std::set<int> added;
    for (int item : items) {
        if (!selected_.contains(item)) {
            added.insert(item);
        }
    }
    const bool changed = items != selected_;
    setSelectedItems(std::move(items));
    if (changed && source_) {
        source_->selectionChanged(added);
    }
}

void RecyclingGrid::updateScrollBar() {
    updateScrollRange(contentHeight());
}

QWidget* RecyclingGrid::takeFreeCell() {
    return cells_.take(cellKind, [this] {
        QWidget* cell = source_->makeCell();
        // A new cell is entered with an empty key; layoutCells writes the real one when it binds
        // the cell. The entry stays while the cell waits in the pool.
        keys_[cell] = QString();
        return cell;
    });
}

// Puts a cell at its item's rectangle, or part of the way there while it slides: from y 100 to y
// 200 at progress 0.25 it stands at 125. The end is read anew on each call, so a scroll or a new
// layout during a slide is followed.
void RecyclingGrid::place(int item, QWidget* cell) {
    QRect rect = rectOfItem(item);
    if (const auto from = slideFrom_.find(cell); from != slideFrom_.end() && slide_) {
        const double progress = slide_->presentation("slide", 1.0);
        const auto between = [progress](int a, int b) {
            return static_cast<int>(std::lround(a + (b - a) * progress));
        };
        const QRect& start = from->second;
        rect = QRect(between(start.x(), rect.x()), between(start.y(), rect.y()),
                     between(start.width(), rect.width()), between(start.height(), rect.height()));
    }
    cell->setGeometry(rect.translated(0, -scrollOffset()));
    cell->show();
}

// Whole on purpose: it runs on every scroll step, one pass from the rows in view to the cells,
// headers and footer placed, with no lists handed between steps.
void RecyclingGrid::layoutCells(const std::set<QString>&) {
    // With no source there is nothing to ask for cells, and live cells were already given back by
    // the reload.
    if (!source_) {
        return;
    }
    const int top = scrollOffset();
    const int height = viewport()->height();
    // The items of the rows in view, section by section, and the sections whose header shows.
    std::vector<int> visible;
    std::set<int> headers;
    if (count_ > 0 && height > 0) {
        const int bottom = top + height;
        // The frames' bottoms never decrease, so a binary search finds the first section that
        // reaches below the top of the view.
        auto it = std::upper_bound(frames_.begin(), frames_.end(), top,
                                   [](int value, const Frame& frame) { return value < frame.bottom; });
        for (; it != frames_.end() && it->top < bottom; ++it) {
            if (it->header > 0 && it->top + it->header > top) {
                headers.insert(static_cast<int>(it - frames_.begin()));
            }
            // A section can be in view by its header alone, or be empty; it then adds no items.
            if (it->items == 0 || it->rowsTop >= bottom) {
                continue;
            }
            const int pitch = it->rowHeight + layout_.rowSpacing;
            const int rows = (it->items + it->columns - 1) / it->columns;
            // With rowsTop 100, pitch 60 and a view from 250 up to 550, the rows are (250 - 100) /
            // 60 = 2 to (549 - 100) / 60 = 7. The clamp holds the first row at 0 when the section
            // starts inside the view, and the last at the section's end.
            const int firstRow = std::clamp((top - it->rowsTop) / pitch, 0, rows - 1);
            const int lastRow = std::clamp((bottom - 1 - it->rowsTop) / pitch, 0, rows - 1);
            const int from = it->first + firstRow * it->columns;
            // The last row may be part full, so the end is also held to the section's own items.
            const int to = std::min(it->first + it->items, it->first + (lastRow + 1) * it->columns);
            for (int item = from; item < to; ++item) {
                visible.push_back(item);
            }
        }
    }
    const std::set<int> shown(visible.begin(), visible.end());
    // Collected first, because erasing from live_ while walking it would invalidate the iterator.
    std::vector<int> gone;
    for (const auto& [item, cell] : live_) {
        if (!shown.contains(item)) {
            gone.push_back(item);
        }
    }
    // Cells that leave stay shown until the items coming in have taken what they need of them:
    // hiding a cell and showing it again a moment later costs more than configuring it.
    const std::size_t hidden = cells_.waiting(cellKind).size();
    for (int item : gone) {
        QWidget* cell = live_[item];
        live_.erase(item);
        source_->cellRecycled(cell);
        release(cell);
    }
    for (const int item : visible) {
        // An item that stays in view has its content already; just its place, selection and
        // highlight are refreshed, which keeps a scroll step cheap.
        if (auto found = live_.find(item); found != live_.end()) {
            place(item, found->second);
            source_->setCellSelected(found->second, selected_.contains(item));
            source_->setCellHighlight(found->second, highlightOfItem(item));
            continue;
        }
        QWidget* cell = takeFreeCell();
        // The cell is entered as live before the model configures it, so cellOfItem finds it
        // during that call. itemShown comes last, when the cell is filled and placed, and is
        // called when an item gets a cell here, not for one that kept its cell.
        live_[item] = cell;
        keys_[cell] = source_->keyOfItem(item);
        source_->configureCell(cell, item);
        source_->setCellSelected(cell, selected_.contains(item));
        source_->setCellHighlight(cell, highlightOfItem(item));
        place(item, cell);
        source_->itemShown(item);
    }
    const auto& waiting = cells_.waiting(cellKind);
    // Cells waiting before this pass are hidden already. This counts on the pool handing out the
    // latest returned cells first: with 2 waiting, 3 leaving and 1 coming in, 4 wait now and those
    // at 2 and 3 are hidden.
    for (std::size_t i = hidden; i < waiting.size(); ++i) {
        waiting[i]->hide();
    }
    std::vector<int> goneHeaders;
    for (const auto& [section, header] : liveHeaders_) {
        if (!headers.contains(section)) {
            goneHeaders.push_back(section);
        }
    }
    for (const int section : goneHeaders) {
        QWidget* header = liveHeaders_[section];
        liveHeaders_.erase(section);
        header->hide();
        cells_.giveBack(header);
    }
    for (const int section : headers) {
        QWidget* header = nullptr;
        if (auto found = liveHeaders_.find(section); found != liveHeaders_.end()) {
            header = found->second;
        } else {
            header = cells_.take(headerKind, [this] { return source_->makeSectionHeader(); });
        }
        // Without a header widget the section's header height stays blank, and the model is asked
        // again on the next pass.
        if (!header) {
            continue;
        }
        // A header is filled when it is first bound to a section; a later pass just moves it with
        // the content.
        if (!liveHeaders_.contains(section)) {
            liveHeaders_[section] = header;
            source_->configureSectionHeader(header, section);
        }
        header->setGeometry(rectOfSectionHeader(section).translated(0, -top));
        header->show();
    }
    if (footer_) {
        const int rowsEnd = frames_.empty() ? layout_.topInset : frames_.back().bottom;
        // The footer follows the last row and scrolls with it; with no items it is hidden.
        footer_->setGeometry(0, rowsEnd - top, viewport()->width(), layout_.footerHeight);
        footer_->setVisible(count_ > 0);
    }
    if (header_) {
        header_->setGeometry(0, -top, viewport()->width(), layout_.topInset);
        header_->setVisible(layout_.topInset > 0);
    }
}

void RecyclingGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The model chooses its layout by the viewport's width, so the frames are read again and not
    // merely moved.
    invalidateLayout();
}

void RecyclingGrid::scrollContentsBy(int, int) {
    // The cells come first, as updateBand sets highlights on the live cells and raises the
    // rectangle over those just made.
    layoutCells();
    // The rectangle keeps its corner on the content and its other corner under the pointer.
    updateBand();
}

void RecyclingGrid::keyPressEvent(QKeyEvent* event) {
    // The model sees each key first and can take it, which keeps the grid's own handling from
    // running.
    if (source_ && source_->keyPressed(event)) {
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        std::set<int> all;
        for (int item = 0; item < count_; ++item) {
            all.insert(item);
        }
        userSelect(std::move(all));
        return;
    }
    if (event->key() == Qt::Key_Home || event->key() == Qt::Key_End) {
        // The first or the last item, and the grid scrolled to its very top or end (the heading
        // over the first row, the footer under the last); Shift selects everything on the way.
        if (count_ == 0) {
            return;
        }
        const bool home = event->key() == Qt::Key_Home;
        const int target = home ? 0 : count_ - 1;
        std::set<int> items;
        // Shift adds the whole stretch to the selection: from item 4, End among 10 items adds 4 to
        // 9. The cursor moves along to the target, so there is no fixed anchor, and going back
        // with Shift doesn't shrink the selection.
        if ((event->modifiers() & Qt::ShiftModifier) && cursor_ >= 0) {
            items = selected_;
            for (int i = std::min(cursor_, target); i <= std::max(cursor_, target); ++i) {
                items.insert(i);
            }
        }
        items.insert(target);
        cursor_ = target;
        userSelect(std::move(items));
        cursor_ = target;
        // The full content height lies past the last useful offset; this relies on the scroll
        // range to stop at the end.
        scrollToOffset(home ? 0 : contentHeight());
        return;
    }
    int step = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        step = -1;
        break;
    case Qt::Key_Right:
        step = 1;
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        step = 0;
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    if (count_ == 0) {
        return;
    }
    const bool vertical = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down;
    // With no cursor yet, any arrow goes to the first item. Left and Right go by item number, so
    // they cross row and section borders and stop at the ends.
    const int target = cursor_ < 0 ? 0
                       : vertical  ? stepVertically(cursor_, event->key() == Qt::Key_Up ? -1 : 1)
                                   : std::clamp(cursor_ + step, 0, count_ - 1);
    std::set<int> items;
    if (event->modifiers() & Qt::ShiftModifier) {
        items = selected_;
    }
    items.insert(target);
    cursor_ = target;
    userSelect(std::move(items));
    cursor_ = target;
    scrollItemToVisible(target);
}

int RecyclingGrid::stepVertically(int item, int direction) const {
    const Frame* frame = frameOfItem(item);
    if (!frame) {
        return std::clamp(item, 0, std::max(0, count_ - 1));
    }
    const int local = item - frame->first;
    const int column = local % frame->columns;
    const int row = local / frame->columns;
    const int rows = (frame->items + frame->columns - 1) / frame->columns;
    const int next = row + direction;
    if (next >= 0 && next < rows) {
        // A short last row is met by taking its last item: with 10 items in 4 columns, Down from
        // item 6 aims at 10 and lands on 9.
        return std::min(frame->first + next * frame->columns + column, frame->first + frame->items - 1);
    }
    // Into the neighbouring section with items, at its nearest row; at either end the grid's
    // first or last item.
    auto index = static_cast<std::ptrdiff_t>(frame - frames_.data()) + direction;
    while (index >= 0 && index < static_cast<std::ptrdiff_t>(frames_.size()) &&
           frames_[std::size_t(index)].items == 0) {
        index += direction;
    }
    if (index < 0 || index >= static_cast<std::ptrdiff_t>(frames_.size())) {
        return direction < 0 ? 0 : count_ - 1;
    }
    const Frame& to = frames_[std::size_t(index)];
    const int toRows = (to.items + to.columns - 1) / to.columns;
    const int toRow = direction < 0 ? toRows - 1 : 0;
    // The column is held to the new section's width and the result to its last item. Going up from
    // column 5 into 7 items in 3 columns starting at 0, the last row is 2 and the column becomes
    // 2, which aims at 8 and gives 6.
    return std::min(to.first + toRow * to.columns + std::min(column, to.columns - 1),
                    to.first + to.items - 1);
}

// A press on an item selects it and may become a drag of it; a press on empty space clears the
// selection or starts a drag selection. Ctrl is tested before Shift in both, so it wins when both
// are held.
void RecyclingGrid::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // A drag whose release never came (the pointer was taken away meanwhile) ends without
    // selecting.
    endBand(false);
    const int item = itemAtPoint(event->position().toPoint());
    // The model may keep a press for itself; the selection then stays as it is, and clearing
    // pressedItem_ keeps a later move from starting a drag.
    if (item >= 0 && source_ && source_->pressTaken(item, event->position().toPoint())) {
        pressedItem_ = -1;
        return;
    }
    pressedItem_ = item;
    pressPoint_ = event->position().toPoint();
    if (item < 0) {
        if (!dragSelects_ || !source_) {
            userSelect({});
            return;
        }
        auto band = std::make_unique<Band>();
        if (event->modifiers() & Qt::ControlModifier) {
            band->mode = Band::Mode::toggle;
        } else if (event->modifiers() & Qt::ShiftModifier) {
            band->mode = Band::Mode::extend;
        } else {
            userSelect({});
        }
        // Copied after a plain press has cleared the selection, so `base` is empty in replace mode
        // and is the selection so far with Ctrl or Shift.
        band->base = selected_;
        band->anchor = pressPoint_ + QPoint(0, scrollOffset());
        band->pointer = pressPoint_;
        band_ = std::move(band);
        return;
    }
    if (source_) {
        source_->pressed(item);
    }
    std::set<int> items;
    if (event->modifiers() & Qt::ControlModifier) {
        items = selected_;
        if (!items.erase(item)) {
            items.insert(item);
        }
    } else if ((event->modifiers() & Qt::ShiftModifier) && cursor_ >= 0) {
        items = selected_;
        for (int i = std::min(cursor_, item); i <= std::max(cursor_, item); ++i) {
            items.insert(i);
        }
    } else {
        items = {item};
    }
    cursor_ = item;
    userSelect(std::move(items));
    cursor_ = item;
}

void RecyclingGrid::mouseMoveEvent(QMouseEvent* event) {
    if (band_ && (event->buttons() & Qt::LeftButton)) {
        band_->pointer = event->position().toPoint();
        // Once begun, the drag selection goes on even if the pointer comes back near the press.
        if (!band_->started) {
            if ((band_->pointer - pressPoint_).manhattanLength() < QApplication::startDragDistance()) {
                return;
            }
            band_->started = true;
        }
        updateBand();
        updateAutoScroll();
        return;
    }
    if (!(event->buttons() & Qt::LeftButton) || pressedItem_ < 0 || !source_) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    if ((event->position().toPoint() - pressPoint_).manhattanLength() < QApplication::startDragDistance()) {
        return;
    }
    const int item = pressedItem_;
    // Cleared before the drag runs, so one press starts at most one drag.
    pressedItem_ = -1;
    // A reload since the press may have left fewer items.
    if (item >= count_) {
        return;
    }
    QMimeData* data = source_->dragData(item);
    if (!data) {
        return;
    }
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    if (QWidget* cell = cellOfItem(item)) {
        drag->setPixmap(cell->grab());
        // Both points are in viewport coordinates, so the picture stays under the pointer as it
        // was gripped: a press at (130, 80) on a cell at (100, 60) gives (30, 20).
        drag->setHotSpot(pressPoint_ - cell->geometry().topLeft());
    }
    runDrag(drag);
}

void RecyclingGrid::mouseReleaseEvent(QMouseEvent* event) {
    pressedItem_ = -1;
    if (band_ && event->button() == Qt::LeftButton) {
        endBand(true);
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void RecyclingGrid::hideEvent(QHideEvent* event) {
    // No release can be counted on once the grid is hidden, so the drag ends here without
    // selecting, and its scrolling stops.
    endBand(false);
    QAbstractScrollArea::hideEvent(event);
}

void RecyclingGrid::setDragSelects(bool on) {
    dragSelects_ = on;
    if (!on) {
        endBand(false);
    }
}

QRect RecyclingGrid::selectionRect() const {
    if (!band_ || !band_->started) {
        return {};
    }
    // In content coordinates; normalized because the pointer may be above or left of the anchor.
    return QRect(band_->anchor, band_->pointer + QPoint(0, scrollOffset())).normalized();
}

// Shows what a release now would do, so its cases must agree with endBand. With Ctrl, item 3
// selected before and 3 and 4 touched, 3 is marked for deselection and 4 for selection; with Shift
// an item already selected gets no mark.
RecyclingGrid::Highlight RecyclingGrid::highlightOfItem(int item) const {
    if (!band_ || !band_->started || !band_->touched.contains(item)) {
        return Highlight::none;
    }
    const bool selected = band_->base.contains(item);
    switch (band_->mode) {
    case Band::Mode::replace:
        return Highlight::forSelection;
    case Band::Mode::extend:
        return selected ? Highlight::none : Highlight::forSelection;
    case Band::Mode::toggle:
        break;
    }
    return selected ? Highlight::forDeselection : Highlight::forSelection;
}

// Works from the frames and not the live cells, so items scrolled out of view during a drag still
// count. The rows are found by division, and the test on each item then drops those that the
// rectangle meets just in a gap.
std::vector<int> RecyclingGrid::itemsInRect(const QRect& rect) const {
    std::vector<int> items;
    if (rect.isEmpty()) {
        return items;
    }
    for (const Frame& frame : frames_) {
        if (frame.items == 0 || frame.bottom <= rect.top() || frame.rowsTop > rect.bottom()) {
            continue;
        }
        const int pitch = frame.rowHeight + layout_.rowSpacing;
        const int rows = (frame.items + frame.columns - 1) / frame.columns;
        const int firstRow = std::clamp((rect.top() - frame.rowsTop) / pitch, 0, rows - 1);
        const int lastRow = std::clamp((rect.bottom() - frame.rowsTop) / pitch, 0, rows - 1);
        const int to = std::min(frame.first + frame.items, frame.first + (lastRow + 1) * frame.columns);
        for (int item = frame.first + firstRow * frame.columns; item < to; ++item) {
            if (rectOfItem(item).intersects(rect)) {
                items.push_back(item);
            }
        }
    }
    return items;
}

void RecyclingGrid::updateBand() {
    if (!band_ || !band_->started || !source_) {
        return;
    }
    const QRect rect = selectionRect();
    const std::vector<int> items = itemsInRect(rect);
    band_->touched = std::set<int>(items.begin(), items.end());
    for (const auto& [item, cell] : live_) {
        source_->setCellHighlight(cell, highlightOfItem(item));
    }
    if (!bandView_) {
        bandView_ = new SelectionBandView(viewport());
    }
    // The widget is cut to the view, so it doesn't grow with a long drag. One extra pixel above
    // and below puts the border of a cut edge out of sight, and the rectangle looks as if it went
    // on.
    bandView_->setGeometry(
        rect.translated(0, -scrollOffset()).intersected(viewport()->rect().adjusted(0, -1, 0, 1)));
    // Over every cell and header, also those made since it last showed.
    bandView_->raise();
    bandView_->show();
}

void RecyclingGrid::endBand(bool select) {
    if (!band_) {
        return;
    }
    // Taken out of band_ first, so that a reload or another endBand from the model's calls below
    // finds no drag running.
    const std::unique_ptr<Band> band = std::move(band_);
    if (autoScroll_) {
        autoScroll_->removeAll();
    }
    if (bandView_) {
        bandView_->hide();
    }
    if (!band->started || !source_) {
        return;
    }
    for (const auto& [item, cell] : live_) {
        source_->setCellHighlight(cell, Highlight::none);
    }
    if (!select) {
        return;
    }
    std::set<int> items = band->base;
    for (const int item : band->touched) {
        // In toggle mode an item in `base` is taken out and others are added; the other modes add
        // each touched item.
        if (band->mode != Band::Mode::toggle || !items.erase(item)) {
            items.insert(item);
        }
    }
    // Shift-clicks go on from the item at the pointer's end of the rectangle.
    int cursor = cursor_;
    if (!band->touched.empty()) {
        // With the pointer above the anchor that is the lowest touched item, otherwise the
        // highest; with items 4 to 9 touched, an upward drag leaves the cursor on 4.
        cursor = band->pointer.y() + scrollOffset() < band->anchor.y() ? *band->touched.begin()
                                                                       : *band->touched.rbegin();
    }
    cursor_ = cursor;
    userSelect(std::move(items));
    cursor_ = cursor;
}

double RecyclingGrid::autoScrollSpeed() const {
    if (!band_ || !band_->started) {
        return 0;
    }
    const int y = band_->pointer.y();
    const int height = viewport()->height();
    double depth = 0;
    if (y < autoScrollBand) {
        depth = -(autoScrollBand - y);
    } else if (y >= height - autoScrollBand) {
        // The added 1 makes both ends alike: the first pixel inside the bottom band has depth 1,
        // as the first inside the top band has depth -1. Depth 1 gives a speed of 100 and depth 3
        // gives 180, unless autoScrollFastest is lower.
        depth = y - (height - autoScrollBand) + 1;
    }
    if (depth == 0) {
        return 0;
    }
    // Slow at the band's inner edge, faster the further out the pointer goes.
    const double speed = std::min(autoScrollFastest, 60 + 40 * std::abs(depth));
    return depth < 0 ? -speed : speed;
}

void RecyclingGrid::updateAutoScroll() {
    if (autoScrollSpeed() == 0) {
        if (autoScroll_) {
            autoScroll_->removeAll();
        }
        return;
    }
    if (!autoScroll_) {
        autoScroll_ = std::make_unique<KeyedAnimations>();
        autoScroll_->onFrame = [this] { autoScrollFrame(); };
    }
    // Scrolling that already runs keeps its clock and its carried fraction; each frame reads the
    // speed from the pointer, so a move needs no restart.
    if (autoScroll_->contains("scroll")) {
        return;
    }
    autoScrollAt_ = AnimationClock::now();
    autoScrollCarry_ = 0;
    // The animated value is never read: the endless animation just serves to call autoScrollFrame
    // on each frame.
    autoScroll_->add("scroll", Animation{.keyPath = "scroll",
                                         .from = {0},
                                         .to = {1},
                                         .duration = 1,
                                         .repeatCount = Animation::repeatsForever});
}

void RecyclingGrid::autoScrollFrame() {
    const double now = AnimationClock::now();
    // A frame late after a stall scrolls no further than a short one would.
    const double elapsed = std::clamp(now - autoScrollAt_, 0.0, 0.1);
    autoScrollAt_ = now;
    const double speed = autoScrollSpeed();
    if (speed == 0) {
        autoScroll_->removeAll();
        return;
    }
    autoScrollCarry_ += speed * elapsed;
    // Offsets are whole, so the fraction is carried on: at speed 100 and 0.016 a frame, the first
    // frame scrolls 1 of 1.6 and the next 2 of 2.2. Without the carry, slow scrolling would lose
    // part of its way or stand still.
    const int step = static_cast<int>(autoScrollCarry_);
    autoScrollCarry_ -= step;
    if (step != 0) {
        // The scroll comes back through scrollContentsBy, which updates the rectangle, so the
        // selection grows while the pointer rests.
        scrollToOffset(scrollOffset() + step);
    }
}

void RecyclingGrid::runDrag(QDrag* drag) {
    // Runs until the drop or a cancel; the drag object is then left to the event loop to delete.
    drag->exec(Qt::CopyAction);
    drag->deleteLater();
}

void RecyclingGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    const int item = itemAtPoint(event->position().toPoint());
    if (item >= 0 && event->button() == Qt::LeftButton && source_) {
        source_->doubleClicked(item);
    }
}

void RecyclingGrid::contextMenuEvent(QContextMenuEvent* event) {
    if (!source_) {
        return;
    }
    // From the keyboard the menu is of the item the arrows last reached, at that item.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        // The cursor counts just while it is selected, since it can rest on an item that was
        // turned off; then the lowest selected item stands in. With nothing selected the item is
        // -1, its rectangle is null, and the menu opens at the viewport's top left corner.
        const int item =
            selected_.contains(cursor_) ? cursor_ : (selected_.empty() ? -1 : *selected_.begin());
        const QRect rect = rectOfItem(item).translated(0, -scrollOffset());
        source_->contextMenuRequested(item,
                                      viewport()->mapToGlobal(rect.isNull() ? QPoint() : rect.center()));
        return;
    }
    // Delivered through the viewport, in its coordinates.
    source_->contextMenuRequested(itemAtPoint(event->pos()), event->globalPos());
}

} // namespace korvane
