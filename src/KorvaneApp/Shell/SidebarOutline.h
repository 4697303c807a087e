#pragma once

#include "Concurrency/Event.h"
#include "KorvaneApp/Shell/ShellRules.h"

#include <QWidget>
#include <functional>
#include <vector>

namespace korvane {

// The sidebar's list of rows, always open: one cell per node, the selected row drawn in the
// quiet selection style whether or not the list has the focus. It asks before selecting a row
// and says when the selection changed; a click or the arrow keys select, a right click asks for
// the row's menu. GUI thread only.
class SidebarOutline final : public QWidget {
public:
    explicit SidebarOutline(QWidget* parent = nullptr);

    // New rows, each with a cell made for it; the selection is cleared without telling.
    void setRows(std::vector<SidebarNode> nodes, const std::function<QWidget*(const SidebarNode&)>& makeCell);
    const std::vector<SidebarNode>& nodes() const { return nodes_; }
    int rowOf(const SidebarNode& node) const;
    QWidget* cellAt(int row) const;
    // The row's rectangle in the outline.
    QRect rowRect(int row) const;

    int selectedRow() const { return selected_; }
    // Selects one row (or none with -1) and tells `onSelectionChanged` when that changed it.
    void selectRow(int row);

    // Whether a row may be selected; asked at every attempt.
    std::function<bool(const SidebarNode&)> shouldSelect;
    Event<> onSelectionChanged;
    // A click on the row already selected, which selects nothing new.
    Event<int> onReselect;
    Event<const SidebarNode&, QPoint> onContextMenu;

    // A click on the row, as the mouse gives it.
    void clickRow(int row);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int rowAt(QPoint point) const;
    void layoutRows();

    std::vector<SidebarNode> nodes_;
    std::vector<QWidget*> cells_;
    std::vector<int> tops_;
    int height_ = 0;
    int selected_ = -1;
};

} // namespace korvane
