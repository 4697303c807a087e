#pragma once

#include "UI/RecyclingView.h"

#include <QString>
#include <map>
#include <memory>
#include <set>
#include <vector>

class QDrag;
class QMimeData;

namespace korvane {

class KeyedAnimations;

// A grid of equal cells for long lists: rows of a fixed number of columns, live cell widgets
// only for the rows in view, each bound to its item's key. The items may be cut into sections,
// each with a header widget over its rows (made and reused like the cells) and its own columns
// and row height. A reload keeps the cells of keys that
// stay in view (configuring again only those named as changed) and hands the others back for the
// next items that scroll in. Any number of items is selected (click, Ctrl and Shift, arrows with
// Shift, Home and End, Ctrl+A), and, where the owner allows it, by dragging a rectangle from
// beside the items. An item whose data source gives drag data is dragged out with the mouse, as a
// copy, its cell's picture under the pointer. An optional header widget fills the top inset and an optional
// footer widget follows the last row. GUI thread only.
class RecyclingGrid : public RecyclingView {
public:
    // How an item under a drag selection's rectangle shows before the button comes up: it will
    // be selected, or (Ctrl held over a selected item) taken out of the selection.
    enum class Highlight { none, forSelection, forDeselection };

    // A run of consecutive items; the sections of a layout follow each other down the grid.
    struct Section {
        int items = 0;
        // A header widget this high spans the width above the rows; 0: none.
        int headerHeight = 0;
        // Space between the header (or the section's top) and its first row.
        int topInset = 0;
        // 0: the layout's own.
        int columns = 0;
        int rowHeight = 0;
        bool operator==(const Section&) const = default;
    };

    struct Layout {
        int columns = 1;
        int rowHeight = 100;
        int spacing = 0;
        int leftInset = 0;
        int rightInset = 0;
        int topInset = 0;
        int footerHeight = 0;
        // Between the rows of a section, not after its last row.
        int rowSpacing = 0;
        // None: one section of every item without a header. Items past the sections' count
        // form one more such section.
        std::vector<Section> sections;
        bool operator==(const Layout&) const = default;
    };

    class Model {
    public:
        virtual ~Model() = default;
        virtual int itemCount() const = 0;
        virtual QString keyOfItem(int item) const = 0;
        // Read again on every resize and on `invalidateLayout`.
        virtual Layout layoutForWidth(int viewportWidth) const = 0;
        // A new cell; the grid parents and places it.
        virtual QWidget* makeCell() = 0;
        // Fills a cell, new or reused, for the item.
        virtual void configureCell(QWidget* cell, int item) = 0;
        virtual void setCellSelected(QWidget* cell, bool selected) { (void)cell, (void)selected; }
        // Told with the selection whenever a cell is placed, and as a drag selection's rectangle
        // comes over its item or leaves it.
        virtual void setCellHighlight(QWidget* cell, Highlight highlight) { (void)cell, (void)highlight; }
        // A cell leaves the view and waits to be reused.
        virtual void cellRecycled(QWidget* cell) { (void)cell; }
        // An item came into view.
        virtual void itemShown(int item) { (void)item; }
        // The user changed the selection; `added` were not selected before.
        virtual void selectionChanged(const std::set<int>& added) { (void)added; }
        // A mouse-down on an item, before the selection changes.
        virtual void pressed(int item) { (void)item; }
        // A left press on an item that the source handles itself (a control drawn on the cell,
        // at a point in the viewport): true ends the press there, the selection untouched.
        virtual bool pressTaken(int item, QPoint viewportPoint) {
            (void)item, (void)viewportPoint;
            return false;
        }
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
        // A section's header widget, new; the grid parents and places it.
        virtual QWidget* makeSectionHeader() { return nullptr; }
        // Fills a header, new or reused, for the section; run whenever it comes into view and
        // for the headers in view on every reload.
        virtual void configureSectionHeader(QWidget* header, int section) { (void)header, (void)section; }
    };

    explicit RecyclingGrid(QWidget* parent = nullptr);
    ~RecyclingGrid() override;

    // Not owned; set once.
    void setModel(Model* source);

    // Reads the keys again; live cells of keys still in view stay, those in `changed` are
    // configured anew. The selection is the caller's to set afterwards.
    void reloadData(const std::set<QString>& changed = {});
    // As reloadData, and the cells that stay in view slide from where they show now to their new
    // places over `duration` seconds, eased in and out, while motion is allowed for the grid;
    // cells that come into view show at their places. A slide follows the layout as it goes
    // (scrolling, resizing); another reload ends it: a plain one puts every cell in its place at
    // once, an animated one slides them on from where they show.
    void reloadDataAnimated(const std::set<QString>& changed, double duration);
    bool isSliding() const;
    void invalidateLayout();

    int itemCount() const { return count_; }
    const Layout& layout() const { return layout_; }
    // In content coordinates.
    QRect rectOfItem(int item) const;
    int itemAtPoint(QPoint viewportPoint) const;
    // The section an item is in, the first item of a section and a section's header frame (in
    // content coordinates; empty without a header).
    int sectionOfItem(int item) const;
    int firstItemOfSection(int section) const;
    int sectionCount() const { return static_cast<int>(frames_.size()); }
    QRect rectOfSectionHeader(int section) const;
    // The live header widgets by section.
    const std::map<int, QWidget*>& liveHeaders() const { return liveHeaders_; }
    QWidget* cellOfItem(int item) const;
    const std::map<int, QWidget*>& liveCells() const { return live_; }
    int contentHeight() const;
    void scrollItemToVisible(int item);

    const std::set<int>& selectedItems() const { return selected_; }
    // Sets the selection without telling the data source.
    void setSelectedItems(std::set<int> items);
    // Adds the item to the selection or takes it out, the others staying, as a Ctrl-click does;
    // the data source hears of it.
    void toggleItem(int item);
    // Sets the selection as a click would: the data source hears of the change.
    void selectItemsByUser(std::set<int> items) { userSelect(std::move(items)); }
    QString accessibleTextOfItem(int item) const;
    int accessibleElementCount() const override { return itemCount(); }
    QRect accessibleElementRect(int item) const override { return rectOfItem(item); }
    bool accessibleElementSelected(int item) const override { return selected_.contains(item); }

    // Whether a press beside the items starts a drag selection: a rectangle from the press to the
    // pointer whose items are selected when the button comes up, in place of the selection, with
    // Shift held added to it, with Ctrl held each one's selection turned over. While the pointer
    // is near or past the top or bottom edge the grid scrolls that way and the rectangle follows.
    // Off at first (a press beside the items only clears the selection).
    void setDragSelects(bool on);
    bool dragSelects() const { return dragSelects_; }
    // The running drag selection's rectangle in content coordinates; empty while none runs.
    QRect selectionRect() const;
    Highlight highlightOfItem(int item) const;
    // The items whose frames meet a rectangle of content coordinates, in order.
    std::vector<int> itemsInRect(const QRect& rect) const;
    // How far into the edge band (or past the edge) the pointer may be before the grid scrolls at
    // its fastest, and that speed in points a second.
    static constexpr int autoScrollBand = 24;
    static constexpr double autoScrollFastest = 3000;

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
    // A drag selection under way ends with the grid, selecting nothing: its release would come
    // to no one.
    void hideEvent(QHideEvent* event) override;

private:
    struct Frame {
        int first = 0;
        int items = 0;
        int columns = 1;
        int rowHeight = 1;
        int top = 0;     // of the header
        int header = 0;  // its height
        int rowsTop = 0; // of the first row
        int bottom = 0;
    };
    const Frame* frameOfItem(int item) const;
    int stepVertically(int item, int direction) const;
    void readLayout();
    void updateScrollBar();
    void layoutCells(const std::set<QString>& changed = {});
    void place(int item, QWidget* cell);
    QWidget* takeFreeCell();
    // A cell leaves the view: it waits for reuse and no longer slides.
    void release(QWidget* cell);
    void reload(const std::set<QString>& changed);
    void endSlide();
    void slideFrame();
    void userSelect(std::set<int> items);
    // The drag selection: its rectangle and highlights follow the pointer and the scroll; its end
    // selects.
    struct Band;
    void updateBand();
    void endBand(bool select);
    void updateAutoScroll();
    void autoScrollFrame();
    double autoScrollSpeed() const;

    Model* source_ = nullptr;
    int count_ = 0;
    Layout layout_;
    // The items' cells and the sections' headers.
    RecycledCells cells_;
    std::map<int, QWidget*> live_;
    std::map<QWidget*, QString> keys_;
    std::set<int> selected_;
    int cursor_ = -1;
    // The item under the last left press and where it was, until the button is released.
    int pressedItem_ = -1;
    QPoint pressPoint_;
    QWidget* footer_ = nullptr;
    QWidget* header_ = nullptr;
    std::vector<Frame> frames_;
    std::map<int, QWidget*> liveHeaders_;
    // Where each sliding cell started, in content coordinates; it goes from there to its item's
    // place as the slide's progress runs from 0 to 1.
    std::map<QWidget*, QRect> slideFrom_;
    std::unique_ptr<KeyedAnimations> slide_;
    bool dragSelects_ = false;
    std::unique_ptr<Band> band_;
    QWidget* bandView_ = nullptr;
    std::unique_ptr<KeyedAnimations> autoScroll_;
    // When the last auto-scroll frame ran, and the part of a point it has yet to scroll.
    double autoScrollAt_ = 0;
    double autoScrollCarry_ = 0;
};

} // namespace korvane
