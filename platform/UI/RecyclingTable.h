#pragma once

#include "UI/RecyclingView.h"

#include <QString>
#include <map>
#include <vector>

class QPainter;

namespace korvane {

// A single-column table for long lists: it keeps each row's height and offset, holds live cell
// widgets only for the rows in view, and hands cells that scroll out back to a queue per reuse
// identifier for the next row of that kind. Rows change height without a reload, and a reload
// keeps the scroll position as far as the new rows allow. One row at most is selected.
// GUI thread only.
class RecyclingTable : public RecyclingView {
public:
    class Model {
    public:
        virtual ~Model() = default;
        virtual int rowCount() const = 0;
        virtual int rowHeight(int row) const = 0;
        virtual QString cellKind(int row) const = 0;
        // A new cell for the identifier; the table parents and places it.
        virtual QWidget* makeCell(const QString& identifier) = 0;
        // Fills a cell, new or reused, for the row.
        virtual void configureCell(QWidget* cell, int row) = 0;
        virtual bool shouldSelectRow(int row) const {
            (void)row;
            return true;
        }
        // After every change of the selected row, whoever made it.
        virtual void selectionChanged() {}
        // Drawn under the row's cell, after the selection highlight.
        virtual void paintRowBackground(QPainter& painter, int row, const QRect& rect) {
            (void)painter, (void)row, (void)rect;
        }
        // A key pressed in the table; false leaves it to the table's own handling.
        virtual bool keyPressed(QKeyEvent* event) {
            (void)event;
            return false;
        }
        // A single click on a row, after the table's own selection.
        virtual void clicked(int row) { (void)row; }
        // A secondary click on a row (or -1 outside the rows), at a global position.
        virtual void contextMenuRequested(int row, QPoint global) { (void)row, (void)global; }
        virtual void scrolled() {}
        // What assistive technology reads for the row, whether or not it has a live cell.
        virtual QString accessibleText(int row) const {
            (void)row;
            return {};
        }
        // What assistive technology gives as the row's help; empty for none.
        virtual QString accessibleHelp(int row) const {
            (void)row;
            return {};
        }
        // Assistive technology's show-menu action on the row; true when a menu came up.
        virtual bool accessibleShowMenu(int row) {
            (void)row;
            return false;
        }
    };

    explicit RecyclingTable(QWidget* parent = nullptr);
    ~RecyclingTable() override;

    // Not owned; set once.
    void setModel(Model* source);

    // Reads every row again: cells go back to their queues and the rows in view get theirs anew.
    void reloadData();
    // The rows' heights are read again; their cells stay and move.
    void noteHeightOfRowsChanged(const std::vector<int>& rows);
    // The live cell of a row; with `makeIfNecessary`, one is made (and the row scrolled to
    // nothing) when the row is out of view.
    QWidget* viewAtRow(int row, bool makeIfNecessary);
    // Every live cell by row.
    const std::map<int, QWidget*>& liveCells() const { return live_; }

    int rowCount() const { return static_cast<int>(heights_.size()); }
    // In content coordinates (0 is the top of the first row).
    QRect rectOfRow(int row) const;
    int rowAtPoint(QPoint viewportPoint) const;
    int contentHeight() const;
    void scrollRowToVisible(int row);

    int selectedRow() const { return selected_; }
    bool rowIsSelectable(int row) const;
    QString accessibleTextOfRow(int row) const;
    QString accessibleHelpOfRow(int row) const;
    bool showMenuOfRow(int row);
    // -1 deselects; tells the data source like a user's selection.
    void selectRow(int row);

    static constexpr int rowInset = 10;

    int accessibleElementCount() const override { return rowCount(); }
    QRect accessibleElementRect(int row) const override { return rectOfRow(row); }
    bool accessibleElementSelected(int row) const override { return row == selected_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void readHeights();
    void updateScrollBar();
    void layoutCells();
    void recycle(int row);
    QWidget* dequeue(const QString& identifier);
    void placeCell(int row, QWidget* cell);
    void stepSelection(int step);
    void reportSelection();

    Model* source_ = nullptr;
    std::vector<int> heights_;
    std::vector<int> offsets_;
    RecycledCells cells_;
    std::map<int, QWidget*> live_;
    int selected_ = -1;
};

} // namespace korvane
