/*
 * Keeps the sidebar's rows as three lists with a common index: the nodes, their cells and their
 * top edges. Setting rows replaces the nodes and cells, then lays them out from top to bottom;
 * painting and finding the row under the mouse both rely on that layout. Clicks and arrow keys ask
 * shouldSelect first and then go through selectRow, which alone announces a change. Selecting from
 * code skips that question.
 */
#include "KorvaneApp/Shell/SidebarOutline.h"

#include "Concurrency/GuiThread.h"
#include "KorvaneApp/Widgets/FocusRing.h"
#include "UI/SystemColor.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace korvane {

namespace {

constexpr int horizontalInset = 10;
constexpr int iconIndent = 0;

} // namespace

SidebarOutline::SidebarOutline(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("KorvaneOutline"));
    setAccessibleName(QStringLiteral("Main navigation"));
    setFocusPolicy(Qt::StrongFocus);
}

// Cells are deleted at once, so pointers and row numbers from before are void after this call. The
// factory must return a new cell, which the outline then owns. Since the selection is dropped
// silently, the caller has to select a row again.
void SidebarOutline::setRows(std::vector<SidebarNode> nodes,
                             const std::function<QWidget*(const SidebarNode&)>& makeCell) {
    for (QWidget* cell : cells_) {
        delete cell;
    }
    cells_.clear();
    nodes_ = std::move(nodes);
    selected_ = -1;
    for (const auto& node : nodes_) {
        QWidget* cell = makeCell(node);
        cell->setParent(this);
        // Presses pass through the cell to the outline, which works out the row itself.
        cell->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Giving a widget a new parent hides it, so it must be shown explicitly.
        cell->show();
        cells_.push_back(cell);
    }
    // Only now does each node have its cell, which layoutRows counts on.
    layoutRows();
    update();
}

// Compares whole nodes and returns the first match, or -1.
int SidebarOutline::rowOf(const SidebarNode& node) const {
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        if (nodes_[i] == node) {
            return int(i);
        }
    }
    return -1;
}

QWidget* SidebarOutline::cellAt(int row) const {
    return row >= 0 && row < int(cells_.size()) ? cells_[std::size_t(row)] : nullptr;
}

QRect SidebarOutline::rowRect(int row) const {
    if (row < 0 || row >= int(nodes_.size())) {
        return {};
    }
    return QRect(0, tops_[std::size_t(row)], width(), sidebarRowHeight(nodes_[std::size_t(row)]));
}

void SidebarOutline::selectRow(int row) {
    GuiThread::assertIsolated("SidebarOutline::selectRow");
    if (row >= int(nodes_.size())) {
        row = -1;
    }
    if (row == selected_) {
        return;
    }
    // Stored before telling, so that a handler reads the new row, and one that selects the same
    // row again stops at the check above.
    selected_ = row;
    update();
    if (onSelectionChanged) {
        onSelectionChanged();
    }
}

void SidebarOutline::clickRow(int row) {
    if (row < 0 || row >= int(nodes_.size())) {
        return;
    }
    // Asked before the test for the selected row, so a refusal also holds back onReselect.
    if (shouldSelect && !shouldSelect(nodes_[std::size_t(row)])) {
        return;
    }
    if (row == selected_) {
        if (onReselect) {
            onReselect(row);
        }
        return;
    }
    selectRow(row);
}

QSize SidebarOutline::sizeHint() const {
    return QSize(220, height_);
}

// Stacks the rows without gaps: heights of 28, 24 and 30 give tops of 0, 28 and 52 and a total of
// 82. The total becomes the minimum height, so a layout cannot squeeze rows out of view.
void SidebarOutline::layoutRows() {
    tops_.clear();
    int y = 0;
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        tops_.push_back(y);
        const int height = sidebarRowHeight(nodes_[i]);
        const int indent = nodes_[i].kind == SidebarNode::Kind::section ? 0 : iconIndent;
        cells_[i]->setGeometry(horizontalInset + indent, y,
                               std::max(0, width() - 2 * horizontalInset - indent), height);
        y += height;
    }
    height_ = y;
    setMinimumHeight(height_);
    updateGeometry();
}

void SidebarOutline::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Cell widths follow the outline's width. Row heights do not, so the minimum height stays the
    // same and no further resize is set off.
    layoutRows();
}

int SidebarOutline::rowAt(QPoint point) const {
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        // The rectangles span the full width, so the margin beside a cell still belongs to its
        // row. Below the last row the answer is -1, which clickRow ignores.
        if (rowRect(int(i)).contains(point)) {
            return int(i);
        }
    }
    return -1;
}

void SidebarOutline::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The keyboard's ring goes around the selected row, where the arrow keys act; around the
    // whole outline while no row is selected.
    if (selected_ < 0) {
        setFocusRingOutline(*this, FocusRingOutline::rounded(6));
        return;
    }
    painter.setPen(Qt::NoPen);
    // The quiet selection: the same whether or not the outline has the focus.
    painter.setBrush(SystemColor::label().withAlpha(0.08).resolve(this));
    // The highlight reaches 4 beyond the cells on each side and leaves 1 free above and below: in
    // an outline 220 wide, a row 28 high gets a box of 208 × 26.
    const QRectF row =
        QRectF(rowRect(selected_)).adjusted(horizontalInset - 4, 1, -(horizontalInset - 4), -1);
    painter.drawRoundedRect(row, 6, 6);
    setFocusRingOutline(*this, FocusRingOutline::rounded(6, row));
}

void SidebarOutline::mousePressEvent(QMouseEvent* event) {
    // Any button takes the focus, but only the left one selects, so a right click leaves the
    // selection alone.
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton) {
        clickRow(rowAt(event->position().toPoint()));
    }
    event->accept();
}

void SidebarOutline::keyPressEvent(QKeyEvent* event) {
    const int step = event->key() == Qt::Key_Down ? 1 : event->key() == Qt::Key_Up ? -1 : 0;
    if (!step) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Walks on past headers and refused rows to the next one that can be taken; if there is none,
    // the selection stays. With nothing selected, Down starts at row 0, while Up starts at -2 and
    // finds nothing.
    for (int row = selected_ + step; row >= 0 && row < int(nodes_.size()); row += step) {
        const auto& node = nodes_[std::size_t(row)];
        if (!sidebarNodeSelectable(node) && node.kind != SidebarNode::Kind::loadMore) {
            continue;
        }
        if (shouldSelect && !shouldSelect(node)) {
            continue;
        }
        selectRow(row);
        break;
    }
    // Accepted even when nothing moved, so the arrow key does not travel on to the parent.
    event->accept();
}

void SidebarOutline::contextMenuEvent(QContextMenuEvent* event) {
    const int row = rowAt(event->pos());
    if (row < 0 || !onContextMenu) {
        return;
    }
    // Headers get here too, so the handler decides which nodes have a menu. The position is
    // global, as a popup needs it.
    onContextMenu(nodes_[std::size_t(row)], event->globalPos());
}

} // namespace korvane
