#include "UI/RecyclingTable.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <algorithm>

namespace korvane {

namespace {

// Assistive technology sees a table of one column whose rows are the live cells.
class TableAccessible : public QAccessibleWidget {
public:
    explicit TableAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Table) {}
};

QAccessibleInterface* tableAccessibleFactory(const QString&, QObject* object) {
    // The table has no meta-object of its own, so it is told apart by its type.
    if (auto* table = dynamic_cast<RecyclingTable*>(object))
        return new TableAccessible(table);
    return nullptr;
}

} // namespace

RecyclingTable::RecyclingTable(QWidget* parent)
    : QAbstractScrollArea(parent) {
    static const bool installed = [] {
        QAccessible::installFactory(tableAccessibleFactory);
        return true;
    }();
    (void)installed;
    setObjectName("RecyclingTable");
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(20);
}

RecyclingTable::~RecyclingTable() {
    // The cells go before the maps that track them: the widget base would delete them later.
    std::vector<QWidget*> cells;
    for (const auto& [cell, identifier] : identifiers_)
        cells.push_back(const_cast<QWidget*>(cell));
    identifiers_.clear();
    live_.clear();
    queues_.clear();
    for (auto* cell : cells) {
        QObject::disconnect(cell, nullptr, this, nullptr);
        delete cell;
    }
}

void RecyclingTable::setDataSource(DataSource* source) {
    source_ = source;
    reloadData();
}

void RecyclingTable::readHeights() {
    const int count = source_ ? source_->numberOfRows() : 0;
    heights_.assign(static_cast<std::size_t>(count), 0);
    for (int row = 0; row < count; ++row)
        heights_[static_cast<std::size_t>(row)] = std::max(0, source_->heightOfRow(row));
    offsets_.assign(heights_.size() + 1, 0);
    for (std::size_t i = 0; i < heights_.size(); ++i)
        offsets_[i + 1] = offsets_[i] + heights_[i];
}

void RecyclingTable::reloadData() {
    while (!live_.empty())
        recycle(live_.begin()->first);
    readHeights();
    if (selected_ >= numberOfRows())
        selected_ = -1;
    updateScrollBar();
    layoutCells();
    viewport()->update();
}

void RecyclingTable::noteHeightOfRowsChanged(const std::vector<int>& rows) {
    if (!source_)
        return;
    bool changed = false;
    for (int row : rows) {
        if (row < 0 || row >= numberOfRows())
            continue;
        const int height = std::max(0, source_->heightOfRow(row));
        if (heights_[static_cast<std::size_t>(row)] != height) {
            heights_[static_cast<std::size_t>(row)] = height;
            changed = true;
        }
    }
    if (!changed)
        return;
    for (std::size_t i = 0; i < heights_.size(); ++i)
        offsets_[i + 1] = offsets_[i] + heights_[i];
    updateScrollBar();
    layoutCells();
    viewport()->update();
}

std::size_t RecyclingTable::queuedCellCount() const {
    std::size_t count = 0;
    for (const auto& [identifier, queue] : queues_)
        count += queue.size();
    return count;
}

QRect RecyclingTable::rectOfRow(int row) const {
    if (row < 0 || row >= numberOfRows())
        return {};
    const auto index = static_cast<std::size_t>(row);
    return QRect(0, offsets_[index], viewport()->width(), heights_[index]);
}

QRect RecyclingTable::visibleRect() const {
    return QRect(0, scrollOffset(), viewport()->width(), viewport()->height());
}

int RecyclingTable::contentHeight() const {
    return offsets_.empty() ? 0 : offsets_.back();
}
int RecyclingTable::scrollOffset() const {
    return verticalScrollBar()->value();
}

void RecyclingTable::scrollToOffset(int y) {
    verticalScrollBar()->setValue(std::max(0, y));
}

void RecyclingTable::scrollRowToVisible(int row) {
    const auto rect = rectOfRow(row);
    if (rect.isNull())
        return;
    const auto visible = visibleRect();
    if (rect.top() < visible.top())
        scrollToOffset(rect.top());
    else if (rect.bottom() > visible.bottom())
        scrollToOffset(rect.bottom() + 1 - visible.height());
}

int RecyclingTable::rowAtPoint(QPoint point) const {
    const int y = point.y() + scrollOffset();
    if (y < 0 || y >= contentHeight())
        return -1;
    const auto found = std::upper_bound(offsets_.begin(), offsets_.end(), y);
    return static_cast<int>(found - offsets_.begin()) - 1;
}

void RecyclingTable::updateScrollBar() {
    auto* bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setRange(0, std::max(0, contentHeight() - viewport()->height()));
}

void RecyclingTable::recycle(int row) {
    const auto found = live_.find(row);
    if (found == live_.end())
        return;
    QWidget* cell = found->second;
    live_.erase(found);
    cell->hide();
    queues_[identifiers_[cell]].push_back(cell);
}

QWidget* RecyclingTable::dequeue(const QString& identifier) {
    auto& queue = queues_[identifier];
    if (!queue.empty()) {
        QWidget* cell = queue.back();
        queue.pop_back();
        return cell;
    }
    QWidget* cell = source_->makeCell(identifier);
    cell->setParent(viewport());
    identifiers_[cell] = identifier;
    QObject::connect(cell, &QObject::destroyed, this, [this, cell] { identifiers_.erase(cell); });
    return cell;
}

void RecyclingTable::placeCell(int row, QWidget* cell) {
    const auto rect = rectOfRow(row);
    cell->setGeometry(rect.translated(0, -scrollOffset()));
    cell->show();
}

QWidget* RecyclingTable::viewAtRow(int row, bool makeIfNecessary) {
    if (const auto found = live_.find(row); found != live_.end())
        return found->second;
    if (!makeIfNecessary || !source_ || row < 0 || row >= numberOfRows())
        return nullptr;
    QWidget* cell = dequeue(source_->reuseIdentifier(row));
    live_[row] = cell;
    source_->configureCell(cell, row);
    placeCell(row, cell);
    return cell;
}

void RecyclingTable::layoutCells() {
    if (!source_)
        return;
    const auto visible = visibleRect();
    int first = -1;
    int last = -2;
    if (numberOfRows() > 0 && visible.height() > 0) {
        first = std::max(0, rowAtPoint(QPoint(0, 0)));
        last = rowAtPoint(QPoint(0, visible.height() - 1));
        if (last < 0)
            last = numberOfRows() - 1;
    }
    std::vector<int> gone;
    for (const auto& [row, cell] : live_) {
        if (row < first || row > last)
            gone.push_back(row);
    }
    for (int row : gone)
        recycle(row);
    for (int row = first; row <= last && row >= 0; ++row) {
        if (auto found = live_.find(row); found != live_.end()) {
            placeCell(row, found->second);
            continue;
        }
        QWidget* cell = dequeue(source_->reuseIdentifier(row));
        live_[row] = cell;
        source_->configureCell(cell, row);
        placeCell(row, cell);
    }
}

void RecyclingTable::selectRow(int row) {
    if (row >= numberOfRows())
        row = -1;
    if (row == selected_)
        return;
    selected_ = std::max(-1, row);
    viewport()->update();
    if (source_)
        source_->selectionDidChange();
}

void RecyclingTable::paintEvent(QPaintEvent*) {
    if (!source_)
        return;
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const int offset = scrollOffset();
    for (const auto& [row, cell] : live_) {
        const auto rect = rectOfRow(row).translated(0, -offset);
        if (row == selected_) {
            // The inset style: a rounded highlight inside the row's margins.
            QPainterPath path;
            path.addRoundedRect(QRectF(rect).adjusted(rowInset, 0, -rowInset, 0), 6, 6);
            QColor highlight =
                palette().color(hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight);
            if (!hasFocus())
                highlight.setAlphaF(0.25);
            painter.fillPath(path, highlight);
        }
        source_->paintRowBackground(painter, row, rect);
    }
}

bool RecyclingTable::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Paint) {
        paintEvent(static_cast<QPaintEvent*>(event));
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void RecyclingTable::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBar();
    layoutCells();
}

void RecyclingTable::scrollContentsBy(int, int) {
    layoutCells();
    viewport()->update();
    if (source_)
        source_->scrolled();
}

void RecyclingTable::stepSelection(int step) {
    if (!source_ || numberOfRows() == 0)
        return;
    int row = selected_ < 0 ? (step > 0 ? -1 : numberOfRows()) : selected_;
    for (row += step; row >= 0 && row < numberOfRows(); row += step) {
        if (source_->shouldSelectRow(row)) {
            selectRow(row);
            scrollRowToVisible(row);
            return;
        }
    }
}

void RecyclingTable::keyPressEvent(QKeyEvent* event) {
    if (source_ && source_->keyPressed(event))
        return;
    switch (event->key()) {
    case Qt::Key_Down:
        stepSelection(1);
        return;
    case Qt::Key_Up:
        stepSelection(-1);
        return;
    case Qt::Key_PageDown:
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
    if (row >= 0 && source_->shouldSelectRow(row))
        selectRow(row);
    if (row >= 0)
        source_->clicked(row);
}

void RecyclingTable::contextMenuEvent(QContextMenuEvent* event) {
    if (!source_)
        return;
    // Delivered through the viewport, in its coordinates.
    source_->contextMenuRequested(rowAtPoint(event->pos()), event->globalPos());
}

} // namespace korvane
