/*
 * Shows rows of differing heights in a scrolling viewport with live cell widgets for the rows in
 * view, and presents the same rows to assistive technology as a one-column table. The model's row
 * heights are summed into offsets, which give row frames, hit testing and the scroll range.
 * Scrolling, resizing, reloading and height changes end in layoutCells(), which gives back cells
 * that left the view, moves those that stay and fills the gaps. Selection is a single row index,
 * or -1; keys, mouse and accessibility all change it through selectRow(), which repaints, reports
 * and then tells the model. Calls that take a cell from the pool need the model to be set.
 */
#include "UI/RecyclingTable.h"

#include "UI/Accessibility.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace korvane {

namespace {

// One row of the table as assistive technology sees it, whether or not the row has a live
// cell; its name is the row's accessible text, read when asked so that it follows the data.
class CellAccessible final : public RecyclingElementAccessible,
                             public QAccessibleTableCellInterface,
                             public QAccessibleActionInterface {
public:
    using RecyclingElementAccessible::RecyclingElementAccessible;

    // The live cell's own controls (its buttons) are reached through it.
    QAccessibleInterface* child(int index) const override {
        // The row has one child at most, its cell widget, and that only while the row is live; a
        // scroll can take it away between two queries.
        auto* cell = liveCell();
        return index == 0 && cell ? QAccessible::queryAccessibleInterface(cell) : nullptr;
    }
    int childCount() const override { return liveCell() ? 1 : 0; }
    int indexOfChild(const QAccessibleInterface* child) const override {
        auto* cell = liveCell();
        return cell && child && child->object() == cell ? 0 : -1;
    }
    QString text(QAccessible::Text kind) const override {
        // The element can outlive its view, so validity is checked before recycling() is used.
        if (!isValid()) {
            return {};
        }
        if (kind == QAccessible::Name) {
            return recycling()->accessibleTextOfRow(element());
        }
        if (kind == QAccessible::Help) {
            return recycling()->accessibleHelpOfRow(element());
        }
        return {};
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    // The table widget holds the keyboard focus, not the cells, so the selected row counts as
    // focused while the table has it. An invalid state is returned as it is, since there may be no
    // table to ask.
    QAccessible::State state() const override {
        QAccessible::State state = RecyclingElementAccessible::state();
        if (!state.invalid) {
            state.focusable = true;
            state.focused = state.selected && recycling()->hasFocus();
        }
        return state;
    }
    // The casts matter because the result is a void pointer: with several base classes each
    // interface lies at its own address, and a plain this would be read as the wrong one.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableCellInterface) {
            return static_cast<QAccessibleTableCellInterface*>(this);
        }
        if (type == QAccessible::ActionInterface) {
            return static_cast<QAccessibleActionInterface*>(this);
        }
        return nullptr;
    }

    QStringList actionNames() const override { return {showMenuAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    // The one action offered is showing the row's menu; other names are ignored, and so is the
    // model's answer on whether a menu was shown.
    void doAction(const QString& name) override {
        if (name == showMenuAction() && isValid()) {
            recycling()->showMenuOfRow(element());
        }
    }

    bool isSelected() const override { return recycling() && recycling()->selectedRow() == element(); }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return 0; }
    int rowIndex() const override { return element(); }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

private:
    // The downcast holds because TableAccessible::makeElement() creates these elements with a
    // RecyclingTable. The result is null once the view is gone.
    RecyclingTable* recycling() const { return static_cast<RecyclingTable*>(view()); }

    QWidget* liveCell() const {
        if (!recycling()) {
            return nullptr;
        }
        const auto found = recycling()->liveCells().find(element());
        return found == recycling()->liveCells().end() ? nullptr : found->second;
    }
};

// Assistive technology sees a table of one column with a cell per row.
class TableAccessible final : public RecyclingViewAccessible, public QAccessibleTableInterface {
public:
    explicit TableAccessible(RecyclingTable* table)
        : RecyclingViewAccessible(table, QAccessible::Table) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableInterface) {
            return static_cast<QAccessibleTableInterface*>(this);
        }
        return RecyclingViewAccessible::interface_cast(type);
    }

    // A child's index is its row, so no list is searched. Comparing table() with this turns away
    // cells of another table, whose row numbers would otherwise pass for ours. The const_cast is
    // there because tableCellInterface() is not a const method.
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (auto* cell = child ? const_cast<QAccessibleInterface*>(child)->tableCellInterface() : nullptr) {
            return cell->table() == this ? cell->rowIndex() : -1;
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // Assistive technology asks in screen coordinates; rowAtPoint() takes viewport coordinates
        // and adds the scroll offset itself.
        const auto point = recycling()->viewport()->mapFromGlobal(QPoint(x, y));
        return cellAt(recycling()->rowAtPoint(point), 0);
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override {
        return column == 0 ? child(row) : nullptr;
    }
    int selectedCellCount() const override { return selectedRowCount(); }
    QList<QAccessibleInterface*> selectedCells() const override {
        if (auto* cell = cellAt(recycling()->selectedRow(), 0)) {
            return {cell};
        }
        return {};
    }
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int row) const override { return recycling()->accessibleTextOfRow(row); }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return recycling()->selectedRow() >= 0 ? 1 : 0; }
    int columnCount() const override { return 1; }
    int rowCount() const override { return recycling()->rowCount(); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override {
        if (recycling()->selectedRow() >= 0) {
            return {recycling()->selectedRow()};
        }
        return {};
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override { return row >= 0 && recycling()->selectedRow() == row; }
    // RecyclingTable::selectRow() does not ask the model for permission, so it is asked here
    // first. The result is read back from the table, because the model's selectionChanged() runs
    // inside the call and may move the selection again.
    bool selectRow(int row) override {
        if (!recycling()->rowIsSelectable(row)) {
            return false;
        }
        recycling()->selectRow(row);
        return recycling()->selectedRow() == row;
    }
    bool selectColumn(int) override { return false; }
    // Clears the selection only if this row holds it; a request for another row leaves the
    // selection alone and returns false.
    bool unselectRow(int row) override {
        if (!isRowSelected(row)) {
            return false;
        }
        recycling()->selectRow(-1);
        return true;
    }
    bool unselectColumn(int) override { return false; }
    // Cells stand for row indexes and read the data when asked, so a change of rows leaves
    // nothing stale to drop.
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

protected:
    QAccessibleInterface* makeElement(int row) const override { return new CellAccessible(recycling(), row); }

private:
    RecyclingTable* recycling() const { return static_cast<RecyclingTable*>(widget()); }
};

} // namespace

RecyclingTable::RecyclingTable(QWidget* parent)
    : RecyclingView(parent, "RecyclingTable", 20)
    , cells_(viewport()) {
    installAccessibility<RecyclingTable, TableAccessible>();
}

RecyclingTable::~RecyclingTable() {
    // The cells go before the maps that track them: the widget base would delete them later.
    live_.clear();
    cells_.deleteAll();
}

void RecyclingTable::setModel(Model* source) {
    source_ = source;
    reloadData();
}

// Builds offsets_ with one entry more than there are rows: entry i is the top of row i and the
// last is the content height. Heights 20, 0 and 30 give 0, 20, 20, 50. With no model or no rows it
// is the single entry 0.
void RecyclingTable::readHeights() {
    const int count = source_ ? source_->rowCount() : 0;
    heights_.assign(static_cast<std::size_t>(count), 0);
    for (int row = 0; row < count; ++row) {
        // Negative heights become 0 so that the offsets never decrease, which the binary search in
        // rowAtPoint() depends on.
        heights_[static_cast<std::size_t>(row)] = std::max(0, source_->rowHeight(row));
    }
    offsets_.assign(heights_.size() + 1, 0);
    for (std::size_t i = 0; i < heights_.size(); ++i) {
        offsets_[i + 1] = offsets_[i] + heights_[i];
    }
}

// Gives back all live cells first, so each row in view is configured anew, even one whose data
// stayed the same.
void RecyclingTable::reloadData() {
    // recycle() erases from live_, which would invalidate a running iterator, so the first entry
    // is taken until none is left.
    while (!live_.empty()) {
        recycle(live_.begin()->first);
    }
    readHeights();
    // The selection is kept by index, not by content: after a reload the same number may stand for
    // other data. An index past the new end is dropped without a selectionChanged() call.
    if (selected_ >= rowCount()) {
        selected_ = -1;
    }
    updateScrollBar();
    layoutCells();
    viewport()->update();
    if (Accessibility::reporting()) {
        QAccessibleTableModelChangeEvent event(this, QAccessibleTableModelChangeEvent::ModelReset);
        Accessibility::report(event);
    }
}

// Reads only the given rows' heights again; live cells are moved and resized but not configured
// anew. Rows out of range are skipped, duplicates do no harm, and if no height differs nothing is
// laid out. The number of rows must be the same as at the last reload, as heights_ is not resized
// here.
void RecyclingTable::noteHeightOfRowsChanged(const std::vector<int>& rows) {
    if (!source_) {
        return;
    }
    bool changed = false;
    for (int row : rows) {
        if (row < 0 || row >= rowCount()) {
            continue;
        }
        const int height = std::max(0, source_->rowHeight(row));
        if (heights_[static_cast<std::size_t>(row)] != height) {
            heights_[static_cast<std::size_t>(row)] = height;
            changed = true;
        }
    }
    if (!changed) {
        return;
    }
    // A new height shifts all rows below it, so the sums are rebuilt once after the whole batch.
    // The first offset stays 0.
    for (std::size_t i = 0; i < heights_.size(); ++i) {
        offsets_[i + 1] = offsets_[i] + heights_[i];
    }
    updateScrollBar();
    layoutCells();
    viewport()->update();
}

// The frame is in content coordinates; users subtract the scroll offset to get a place in the
// viewport. A row out of range gives a null rectangle, which scrollRowToVisible() takes as nothing
// to do.
QRect RecyclingTable::rectOfRow(int row) const {
    if (row < 0 || row >= rowCount()) {
        return {};
    }
    const auto index = static_cast<std::size_t>(row);
    return QRect(0, offsets_[index], viewport()->width(), heights_[index]);
}

int RecyclingTable::contentHeight() const {
    return offsets_.empty() ? 0 : offsets_.back();
}

void RecyclingTable::scrollRowToVisible(int row) {
    const auto rect = rectOfRow(row);
    if (rect.isNull()) {
        return;
    }
    const auto visible = visibleRect();
    if (rect.top() < visible.top()) {
        scrollToOffset(rect.top());
    } else if (rect.bottom() > visible.bottom()) {
        // QRect::bottom() is the last line inside the rectangle, hence the + 1. A row at 300 with
        // height 40 has bottom 339; in a viewport 200 high the offset becomes 339 + 1 - 200 = 140,
        // which shows 140 to 339.
        scrollToOffset(rect.bottom() + 1 - visible.height());
    }
}

// Returns -1 above the first row and below the last, which callers use to mean no row.
int RecyclingTable::rowAtPoint(QPoint point) const {
    const int y = point.y() + scrollOffset();
    if (y < 0 || y >= contentHeight()) {
        return -1;
    }
    // Finds the first offset greater than y; the row before it contains y. With offsets 0, 20, 20,
    // 50 and y = 20 that is entry 3, so row 2: the row of height 0 at the same top is passed over.
    const auto found = std::upper_bound(offsets_.begin(), offsets_.end(), y);
    return static_cast<int>(found - offsets_.begin()) - 1;
}

void RecyclingTable::updateScrollBar() {
    updateScrollRange(contentHeight());
}

void RecyclingTable::recycle(int row) {
    const auto found = live_.find(row);
    if (found == live_.end()) {
        return;
    }
    // The pointer is copied out before the erase, which invalidates found. The cell leaves live_
    // before it goes back to the pool, so it is never tracked as live and free at once.
    QWidget* cell = found->second;
    live_.erase(found);
    cell->hide();
    cells_.giveBack(cell);
}

// Takes a cell of the given kind from the pool, with the model's makeCell() as the way to get a
// new one. Callers must have checked source_.
QWidget* RecyclingTable::dequeue(const QString& identifier) {
    return cells_.take(identifier, [&] { return source_->makeCell(identifier); });
}

void RecyclingTable::placeCell(int row, QWidget* cell) {
    const auto rect = rectOfRow(row);
    cell->setGeometry(rect.translated(0, -scrollOffset()));
    cell->show();
}

// Can make a cell for a row outside the view. Such a cell stays live only until the next
// layoutCells(), which gives back whatever lies outside the visible range.
QWidget* RecyclingTable::viewAtRow(int row, bool makeIfNecessary) {
    if (const auto found = live_.find(row); found != live_.end()) {
        return found->second;
    }
    if (!makeIfNecessary || !source_ || row < 0 || row >= rowCount()) {
        return nullptr;
    }
    QWidget* cell = dequeue(source_->cellKind(row));
    // Entered in live_ before it is configured, so that a lookup of this row from within
    // configureCell() finds this cell and does not make a second one.
    live_[row] = cell;
    source_->configureCell(cell, row);
    placeCell(row, cell);
    return cell;
}

void RecyclingTable::layoutCells() {
    if (!source_) {
        return;
    }
    const auto visible = visibleRect();
    // An empty range to start with: when there are no rows or the viewport has no height, every
    // live row is greater than -2 and is given back, and the loop that places cells does not run.
    int first = -1;
    int last = -2;
    if (rowCount() > 0 && visible.height() > 0) {
        first = std::max(0, rowAtPoint(QPoint(0, 0)));
        last = rowAtPoint(QPoint(0, visible.height() - 1));
        // The viewport's last line lies below the content. With rows 50 high in all and a viewport
        // of 200, the point at 199 hits no row, so the range runs to the final row.
        if (last < 0) {
            last = rowCount() - 1;
        }
    }
    // The rows are gathered first because recycle() erases from live_, which must not happen while
    // it is being iterated. Giving them back before the next loop lets the rows scrolling in reuse
    // their cells.
    std::vector<int> gone;
    for (const auto& [row, cell] : live_) {
        if (row < first || row > last) {
            gone.push_back(row);
        }
    }
    for (int row : gone) {
        recycle(row);
    }
    for (int row = first; row <= last && row >= 0; ++row) {
        if (auto found = live_.find(row); found != live_.end()) {
            // A cell that stays is only moved; its content is not configured again.
            placeCell(row, found->second);
            continue;
        }
        QWidget* cell = dequeue(source_->cellKind(row));
        live_[row] = cell;
        source_->configureCell(cell, row);
        placeCell(row, cell);
    }
}

// Selects without asking shouldSelectRow(); that check is up to the callers. A row past the end
// clears the selection, and selecting the current row again does nothing, so the model hears no
// repeat.
void RecyclingTable::selectRow(int row) {
    if (row >= rowCount()) {
        row = -1;
    }
    if (row == selected_) {
        return;
    }
    // Set before the report and the model's callback, as both read the new selection. The model
    // comes last, since it may call back into the table.
    selected_ = std::max(-1, row);
    viewport()->update();
    reportSelection();
    if (source_) {
        source_->selectionChanged();
    }
}

bool RecyclingTable::rowIsSelectable(int row) const {
    return source_ && row >= 0 && row < rowCount() && source_->shouldSelectRow(row);
}

QString RecyclingTable::accessibleTextOfRow(int row) const {
    return source_ && row >= 0 && row < rowCount() ? source_->accessibleText(row) : QString();
}

QString RecyclingTable::accessibleHelpOfRow(int row) const {
    return source_ && row >= 0 && row < rowCount() ? source_->accessibleHelp(row) : QString();
}

bool RecyclingTable::showMenuOfRow(int row) {
    return source_ && row >= 0 && row < rowCount() && source_->accessibleShowMenu(row);
}

void RecyclingTable::reportSelection() {
    if (!Accessibility::reporting()) {
        return;
    }
    auto* table = QAccessible::queryAccessibleInterface(this);
    // The cell comes from the accessible table, so a selected row that is scrolled out of view is
    // still reported. Without a selection a removal is reported on the table itself.
    auto* cell = table && selected_ >= 0 ? table->tableInterface()->cellAt(selected_, 0) : nullptr;
    if (!cell) {
        QAccessibleEvent event(this, QAccessible::SelectionRemove);
        Accessibility::report(event);
        return;
    }
    QAccessibleEvent selection(cell, QAccessible::Selection);
    Accessibility::report(selection);
    // Focus moves to the row only while the table has the keyboard focus; otherwise a selection
    // made by code would pull the reader away from where the user is.
    if (hasFocus()) {
        QAccessibleEvent focus(cell, QAccessible::Focus);
        Accessibility::report(focus);
    }
}

void RecyclingTable::paintEvent(QPaintEvent*) {
    if (!source_) {
        return;
    }
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const int offset = scrollOffset();
    // Only rows with a live cell are painted. Cells are children of the viewport and draw over
    // this, so the highlight shows where a cell leaves its background unpainted.
    for (const auto& [row, cell] : live_) {
        const auto rect = rectOfRow(row).translated(0, -offset);
        if (row == selected_) {
            // The inset style: a rounded highlight inside the row's margins.
            QPainterPath path;
            path.addRoundedRect(QRectF(rect).adjusted(rowInset, 0, -rowInset, 0), 6, 6);
            QColor highlight =
                palette().color(hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight);
            // Without focus the highlight is drawn at a quarter of its opacity.
            if (!hasFocus()) {
                highlight.setAlphaF(0.25);
            }
            painter.fillPath(path, highlight);
        }
        // Comes after the highlight, so what the model paints here lies over it.
        source_->paintRowBackground(painter, row, rect);
    }
}

// The painter in paintEvent() opens on the viewport, which Qt allows only while the viewport's own
// paint event is being handled, so that event is sent there directly.
bool RecyclingTable::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Paint) {
        paintEvent(static_cast<QPaintEvent*>(event));
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void RecyclingTable::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // Qt reports the table taking focus; the reader goes on to the row that holds it.
    if (selected_ >= 0) {
        reportSelection();
    }
}

// Cells take the viewport's width, and a new height changes which rows are in view, so both the
// range and the cells are redone.
void RecyclingTable::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBar();
    layoutCells();
}

// The deltas are not needed: layoutCells() places each cell from the current scroll offset. The
// model is told last, when the cells are already at their new places.
void RecyclingTable::scrollContentsBy(int, int) {
    layoutCells();
    viewport()->update();
    if (source_) {
        source_->scrolled();
    }
}

void RecyclingTable::stepSelection(int step) {
    if (!source_ || rowCount() == 0) {
        return;
    }
    // With nothing selected the start lies just outside the rows: stepping down goes from -1 to
    // row 0, stepping up from rowCount() to the last row.
    int row = selected_ < 0 ? (step > 0 ? -1 : rowCount()) : selected_;
    // Rows the model refuses are stepped over. There is no wrapping: if no selectable row is left
    // in that direction, the selection and the scroll position stay.
    for (row += step; row >= 0 && row < rowCount(); row += step) {
        if (source_->shouldSelectRow(row)) {
            selectRow(row);
            scrollRowToVisible(row);
            return;
        }
    }
}

void RecyclingTable::keyPressEvent(QKeyEvent* event) {
    // The model sees the key first and can replace any of the handling below by returning true.
    if (source_ && source_->keyPressed(event)) {
        return;
    }
    switch (event->key()) {
    case Qt::Key_Down:
        stepSelection(1);
        return;
    case Qt::Key_Up:
        stepSelection(-1);
        return;
    case Qt::Key_PageDown:
        // Paging scrolls by one viewport height and leaves the selection where it is.
        scrollToOffset(scrollOffset() + viewport()->height());
        return;
    case Qt::Key_PageUp:
        scrollToOffset(scrollOffset() - viewport()->height());
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void RecyclingTable::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton || !source_) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const int row = rowAtPoint(event->position().toPoint());
    // The selection changes before clicked() runs, so the model sees the new one there. clicked()
    // also runs for rows that cannot be selected or already are. A press below the last row keeps
    // the selection.
    if (row >= 0 && source_->shouldSelectRow(row)) {
        selectRow(row);
    }
    if (row >= 0) {
        source_->clicked(row);
    }
}

void RecyclingTable::contextMenuEvent(QContextMenuEvent* event) {
    if (!source_) {
        return;
    }
    // Delivered through the viewport, in its coordinates.
    source_->contextMenuRequested(rowAtPoint(event->pos()), event->globalPos());
}

} // namespace korvane
