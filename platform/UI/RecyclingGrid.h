#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <map>
#include <set>
#include <vector>

class QDrag;
class QMimeData;

namespace korvane {

// A grid of equal cells for long lists: rows of a fixed number of columns, live cell widgets
// only for the rows in view, each bound to its item's key. A reload keeps the cells of keys that
// stay in view (configuring again only those named as changed) and hands the others back for the
// next items that scroll in. Any number of items is selected (click, Ctrl and Shift, arrows with
// Shift, Ctrl+A). An item whose data source gives drag data is dragged out with the mouse, as a
// copy, its cell's picture under the pointer. An optional header widget fills the top inset and an optional
// footer widget follows the last row. Main actor only.
class RecyclingGrid : public QAbstractScrollArea {
public:
    struct Layout {
        int columns = 1;
        int rowHeight = 100;
        int spacing = 0;
        int leftInset = 0;
        int rightInset = 0;
        int topInset = 0;
        int footerHeight = 0;
        bool operator==(const Layout&) const = default;
    };

    class DataSource {
    public:
        virtual ~DataSource() = default;
        virtual int numberOfItems() const = 0;
        virtual QString keyOfItem(int item) const = 0;
        // Read again on every resize and on `invalidateLayout`.
        virtual Layout layoutForWidth(int viewportWidth) const = 0;
        // A new cell; the grid parents and places it.
        virtual QWidget* makeCell() = 0;
        // Fills a cell, new or reused, for the item.
        virtual void configureCell(QWidget* cell, int item) = 0;
        virtual void setCellSelected(QWidget* cell, bool selected) { (void)cell, (void)selected; }
        // A cell leaves the view and waits to be reused.
        virtual void cellDidEndDisplay(QWidget* cell) { (void)cell; }
        // An item came into view.
        virtual void willDisplayItem(int item) { (void)item; }
        // The user changed the selection; `added` were not selected before.
        virtual void selectionDidChange(const std::set<int>& added) { (void)added; }
        // A mouse-down on an item, before the selection changes.
        virtual void pressed(int item) { (void)item; }
        virtual void doubleClicked(int item) { (void)item; }
        // A secondary click on an item (or -1 outside the items), at a global position.
        virtual void contextMenuRequested(int item, QPoint global) { (void)item, (void)global; }
        // A key pressed in the grid; false leaves it to the grid's own handling.
        virtual bool keyPressed(QKeyEvent* event) {
            (void)event;
            return false;
        }
        // The widget shown under the last row, or none.
        virtual QWidget* footer() { return nullptr; }
        // The widget filling the top inset over the first row, scrolling with the rows, or none.
        virtual QWidget* header() { return nullptr; }
        // What a drag of the item carries (the grid takes it), or none when it cannot be dragged.
        virtual QMimeData* dragData(int item) {
            (void)item;
            return nullptr;
        }
        virtual QString accessibleText(int item) const {
            (void)item;
            return {};
        }
    };

    explicit RecyclingGrid(QWidget* parent = nullptr);
    ~RecyclingGrid() override;

    // Not owned; set once.
    void setDataSource(DataSource* source);

    // Reads the keys again; live cells of keys still in view stay, those in `changed` are
    // configured anew. The selection is the caller's to set afterwards.
    void reloadData(const std::set<QString>& changed = {});
    void invalidateLayout();

    int numberOfItems() const { return count_; }
    const Layout& layout() const { return layout_; }
    // In content coordinates.
    QRect rectOfItem(int item) const;
    int itemAtPoint(QPoint viewportPoint) const;
    QWidget* cellOfItem(int item) const;
    const std::map<int, QWidget*>& liveCells() const { return live_; }
    int contentHeight() const;
    int scrollOffset() const;
    void scrollToOffset(int y);
    void scrollItemToVisible(int item);

    const std::set<int>& selectedItems() const { return selected_; }
    // Sets the selection without telling the data source.
    void setSelectedItems(std::set<int> items);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // Runs a drag made from an item; the drag deletes itself once it has run.
    virtual void runDrag(QDrag* drag);
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void readLayout();
    void updateScrollBar();
    void layoutCells(const std::set<QString>& changed = {});
    void place(int item, QWidget* cell);
    QWidget* takeFreeCell();
    void userSelect(std::set<int> items);

    DataSource* source_ = nullptr;
    int count_ = 0;
    Layout layout_;
    std::map<int, QWidget*> live_;
    std::map<QWidget*, QString> keys_;
    std::vector<QWidget*> free_;
    std::set<int> selected_;
    int cursor_ = -1;
    // The item under the last left press and where it was, until the button is released.
    int pressedItem_ = -1;
    QPoint pressPoint_;
    QWidget* footer_ = nullptr;
    QWidget* header_ = nullptr;
};

} // namespace korvane
