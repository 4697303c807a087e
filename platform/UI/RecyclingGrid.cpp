#include "UI/RecyclingGrid.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace korvane {

RecyclingGrid::RecyclingGrid(QWidget* parent)
    : QAbstractScrollArea(parent) {
    setObjectName("RecyclingGrid");
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(40);
}

RecyclingGrid::~RecyclingGrid() {
    // The cells go before the maps that track them: the widget base would delete them later.
    std::vector<QWidget*> cells;
    for (const auto& [cell, key] : keys_)
        cells.push_back(cell);
    keys_.clear();
    live_.clear();
    free_.clear();
    for (QWidget* cell : cells)
        delete cell;
}

void RecyclingGrid::setDataSource(DataSource* source) {
    source_ = source;
    selected_.clear();
    footer_ = source_ ? source_->footer() : nullptr;
    if (footer_)
        footer_->setParent(viewport());
    header_ = source_ ? source_->header() : nullptr;
    if (header_)
        header_->setParent(viewport());
    reloadData();
}

void RecyclingGrid::readLayout() {
    if (!source_)
        return;
    layout_ = source_->layoutForWidth(viewport()->width());
    layout_.columns = std::max(1, layout_.columns);
    layout_.rowHeight = std::max(1, layout_.rowHeight);
}

void RecyclingGrid::reloadData(const std::set<QString>& changed) {
    if (!source_) {
        // Without a source the cells wait unbound; nothing may ask the old source any more.
        for (auto& [item, cell] : live_) {
            cell->hide();
            free_.push_back(cell);
        }
        live_.clear();
        count_ = 0;
        footer_ = nullptr;
        header_ = nullptr;
        return;
    }
    count_ = source_->numberOfItems();
    readLayout();
    // Cells stay with their keys: a cell whose key moved to another item keeps its content.
    std::map<QString, QWidget*> byKey;
    for (const auto& [item, cell] : live_)
        byKey[keys_[cell]] = cell;
    live_.clear();
    std::set<int> kept;
    for (auto it = selected_.begin(); it != selected_.end();)
        it = *it >= count_ ? selected_.erase(it) : std::next(it);
    updateScrollBar();
    const auto visible = QRect(0, scrollOffset(), viewport()->width(), viewport()->height());
    for (int item = 0; item < count_; ++item) {
        if (!rectOfItem(item).intersects(visible)) {
            // Rows are in order: past the view nothing more is visible.
            if (rectOfItem(item).top() > visible.bottom())
                break;
            continue;
        }
        const QString key = source_->keyOfItem(item);
        if (auto found = byKey.find(key); found != byKey.end()) {
            live_[item] = found->second;
            byKey.erase(found);
            if (changed.contains(key))
                source_->configureCell(live_[item], item);
        }
    }
    for (auto& [key, cell] : byKey) {
        source_->cellDidEndDisplay(cell);
        cell->hide();
        free_.push_back(cell);
    }
    layoutCells();
    viewport()->update();
}

void RecyclingGrid::invalidateLayout() {
    readLayout();
    updateScrollBar();
    layoutCells();
}

QRect RecyclingGrid::rectOfItem(int item) const {
    if (item < 0 || item >= count_)
        return {};
    const int row = item / layout_.columns;
    const int column = item % layout_.columns;
    const double inner = viewport()->width() - layout_.leftInset - layout_.rightInset;
    const double width = (inner - layout_.spacing * (layout_.columns - 1)) / layout_.columns;
    const int x = layout_.leftInset + static_cast<int>(std::round(column * (width + layout_.spacing)));
    const int right =
        layout_.leftInset + static_cast<int>(std::round(column * (width + layout_.spacing) + width));
    return QRect(x, layout_.topInset + row * layout_.rowHeight, std::max(0, right - x), layout_.rowHeight);
}

int RecyclingGrid::itemAtPoint(QPoint point) const {
    const QPoint content = point + QPoint(0, scrollOffset());
    const int row = (content.y() - layout_.topInset) / layout_.rowHeight;
    if (content.y() < layout_.topInset)
        return -1;
    for (int column = 0; column < layout_.columns; ++column) {
        const int item = row * layout_.columns + column;
        if (rectOfItem(item).contains(content))
            return item;
    }
    return -1;
}

QWidget* RecyclingGrid::cellOfItem(int item) const {
    const auto found = live_.find(item);
    return found == live_.end() ? nullptr : found->second;
}

int RecyclingGrid::contentHeight() const {
    const int rows = (count_ + layout_.columns - 1) / layout_.columns;
    return layout_.topInset + rows * layout_.rowHeight + (footer_ ? layout_.footerHeight : 0);
}

int RecyclingGrid::scrollOffset() const {
    return verticalScrollBar()->value();
}

void RecyclingGrid::scrollToOffset(int y) {
    verticalScrollBar()->setValue(std::max(0, y));
}

void RecyclingGrid::scrollItemToVisible(int item) {
    const QRect rect = rectOfItem(item);
    if (rect.isNull())
        return;
    const int top = scrollOffset();
    const int height = viewport()->height();
    if (rect.top() >= top && rect.bottom() < top + height)
        return;
    // Whichever edge is nearer.
    if (std::abs(rect.top() - top) <= std::abs(rect.bottom() + 1 - (top + height)))
        scrollToOffset(rect.top());
    else
        scrollToOffset(rect.bottom() + 1 - height);
}

void RecyclingGrid::setSelectedItems(std::set<int> items) {
    for (auto it = items.begin(); it != items.end();)
        it = *it < 0 || *it >= count_ ? items.erase(it) : std::next(it);
    selected_ = std::move(items);
    if (!selected_.empty() && !selected_.contains(cursor_))
        cursor_ = *selected_.begin();
    for (const auto& [item, cell] : live_)
        source_->setCellSelected(cell, selected_.contains(item));
}

void RecyclingGrid::userSelect(std::set<int> items) {
    std::set<int> added;
    for (int item : items)
        if (!selected_.contains(item))
            added.insert(item);
    const bool changed = items != selected_;
    setSelectedItems(std::move(items));
    if (changed && source_)
        source_->selectionDidChange(added);
}

void RecyclingGrid::updateScrollBar() {
    auto* bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setRange(0, std::max(0, contentHeight() - viewport()->height()));
}

QWidget* RecyclingGrid::takeFreeCell() {
    if (!free_.empty()) {
        QWidget* cell = free_.back();
        free_.pop_back();
        return cell;
    }
    QWidget* cell = source_->makeCell();
    cell->setParent(viewport());
    keys_[cell] = QString();
    return cell;
}

void RecyclingGrid::place(int item, QWidget* cell) {
    cell->setGeometry(rectOfItem(item).translated(0, -scrollOffset()));
    cell->show();
}

void RecyclingGrid::layoutCells(const std::set<QString>&) {
    if (!source_)
        return;
    const int top = scrollOffset();
    const int height = viewport()->height();
    int first = 0;
    int last = -1;
    if (count_ > 0 && height > 0) {
        const int firstRow = std::max(0, (top - layout_.topInset) / layout_.rowHeight);
        const int lastRow = std::max(0, (top + height - 1 - layout_.topInset) / layout_.rowHeight);
        first = firstRow * layout_.columns;
        last = std::min(count_ - 1, (lastRow + 1) * layout_.columns - 1);
    }
    std::vector<int> gone;
    for (const auto& [item, cell] : live_)
        if (item < first || item > last)
            gone.push_back(item);
    for (int item : gone) {
        QWidget* cell = live_[item];
        live_.erase(item);
        source_->cellDidEndDisplay(cell);
        cell->hide();
        free_.push_back(cell);
    }
    for (int item = first; item <= last; ++item) {
        if (auto found = live_.find(item); found != live_.end()) {
            place(item, found->second);
            source_->setCellSelected(found->second, selected_.contains(item));
            continue;
        }
        QWidget* cell = takeFreeCell();
        live_[item] = cell;
        keys_[cell] = source_->keyOfItem(item);
        source_->configureCell(cell, item);
        source_->setCellSelected(cell, selected_.contains(item));
        place(item, cell);
        source_->willDisplayItem(item);
    }
    if (footer_) {
        const int rows = (count_ + layout_.columns - 1) / layout_.columns;
        footer_->setGeometry(0, layout_.topInset + rows * layout_.rowHeight - top, viewport()->width(),
                             layout_.footerHeight);
        footer_->setVisible(count_ > 0);
    }
    if (header_) {
        header_->setGeometry(0, -top, viewport()->width(), layout_.topInset);
        header_->setVisible(layout_.topInset > 0);
    }
}

void RecyclingGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    invalidateLayout();
}

void RecyclingGrid::scrollContentsBy(int, int) {
    layoutCells();
}

void RecyclingGrid::keyPressEvent(QKeyEvent* event) {
    if (source_ && source_->keyPressed(event))
        return;
    if (event->matches(QKeySequence::SelectAll)) {
        std::set<int> all;
        for (int item = 0; item < count_; ++item)
            all.insert(item);
        userSelect(std::move(all));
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
        step = -layout_.columns;
        break;
    case Qt::Key_Down:
        step = layout_.columns;
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    if (count_ == 0)
        return;
    const int target = cursor_ < 0 ? 0 : std::clamp(cursor_ + step, 0, count_ - 1);
    std::set<int> items;
    if (event->modifiers() & Qt::ShiftModifier)
        items = selected_;
    items.insert(target);
    cursor_ = target;
    userSelect(std::move(items));
    cursor_ = target;
    scrollItemToVisible(target);
}

void RecyclingGrid::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton)
        return;
    const int item = itemAtPoint(event->position().toPoint());
    pressedItem_ = item;
    pressPoint_ = event->position().toPoint();
    if (item < 0) {
        userSelect({});
        return;
    }
    if (source_)
        source_->pressed(item);
    std::set<int> items;
    if (event->modifiers() & Qt::ControlModifier) {
        items = selected_;
        if (!items.erase(item))
            items.insert(item);
    } else if ((event->modifiers() & Qt::ShiftModifier) && cursor_ >= 0) {
        items = selected_;
        for (int i = std::min(cursor_, item); i <= std::max(cursor_, item); ++i)
            items.insert(i);
    } else {
        items = {item};
    }
    cursor_ = item;
    userSelect(std::move(items));
    cursor_ = item;
}

void RecyclingGrid::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || pressedItem_ < 0 || !source_) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    if ((event->position().toPoint() - pressPoint_).manhattanLength() < QApplication::startDragDistance())
        return;
    const int item = pressedItem_;
    pressedItem_ = -1;
    if (item >= count_)
        return;
    QMimeData* data = source_->dragData(item);
    if (!data)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    if (QWidget* cell = cellOfItem(item)) {
        drag->setPixmap(cell->grab());
        drag->setHotSpot(pressPoint_ - cell->geometry().topLeft());
    }
    runDrag(drag);
}

void RecyclingGrid::mouseReleaseEvent(QMouseEvent* event) {
    pressedItem_ = -1;
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void RecyclingGrid::runDrag(QDrag* drag) {
    drag->exec(Qt::CopyAction);
    drag->deleteLater();
}

void RecyclingGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    const int item = itemAtPoint(event->position().toPoint());
    if (item >= 0 && event->button() == Qt::LeftButton && source_)
        source_->doubleClicked(item);
}

void RecyclingGrid::contextMenuEvent(QContextMenuEvent* event) {
    if (!source_)
        return;
    // From the keyboard the menu is of the item the arrows last reached, at that item.
    if (event->reason() == QContextMenuEvent::Keyboard) {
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
