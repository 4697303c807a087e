#pragma once

#include "Concurrency/Event.h"
#include "KorvaneApp/JourneysScreen/JourneysScreenRules.h"
#include "UI/RecyclingGrid.h"

#include <QWidget>
#include <cmath>
#include <functional>
#include <vector>

namespace korvane {

// What the recycling grid places: a cell one row pitch high holding its tile at the top, so the
// row gap stays empty under it.
class JourneyGridCell : public QWidget {
public:
    JourneyGridCell(QWidget* tile, int rowGap, QWidget* parent = nullptr);
    QWidget* tile() const { return tile_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* tile_;
    int rowGap_;
};

// A grid of equal tiles for a list of items, over the recycling grid: columns and tile height
// follow the width as the shape says, only the tiles in view exist and are reused as it scrolls,
// and coming within two rows of the end tells `onNearEnd`. Setting `items` configures every tile
// in view again. GUI thread only.
template <class Item, class Tile> class JourneyGridView : public RecyclingGrid, private RecyclingGrid::Model {
public:
    using Make = std::function<Tile*()>;
    using Configure = std::function<void(Tile&, const Item&, int index)>;

    JourneyGridView(JourneyGridShape shape, Make make, Configure configure, QWidget* parent = nullptr)
        : RecyclingGrid(parent)
        , shape_(std::move(shape))
        , make_(std::move(make))
        , configure_(std::move(configure)) {
        setFrameShape(QFrame::NoFrame);
        viewport()->setAutoFillBackground(false);
        setModel(this);
    }

    Event<> onNearEnd;
    // The side margins for a view width (none: 0), and the space above the first row.
    std::function<double(double viewWidth)> margin;
    int topInset = 0;
    int bottomInset = 0;
    // The widget over the first row, `topInset` high and scrolling with the rows, made by the
    // owner; none: no header.
    QWidget* headerView = nullptr;
    // The widget under the last row, made by the owner; none: no footer.
    QWidget* footerView = nullptr;
    int footerHeight = 0;

    const std::vector<Item>& items() const { return items_; }
    void setItems(std::vector<Item> items) {
        items_ = std::move(items);
        std::set<QString> changed;
        for (const auto& [index, cell] : liveCells()) {
            changed.insert(QString::number(index));
        }
        reloadData(changed);
    }
    JourneyGridMetrics metrics() const {
        return journeyGridMetrics(shape_, contentWidth(viewport()->width()), items_.size());
    }
    double contentWidth(double viewWidth) const { return viewWidth - 2 * marginFor(viewWidth); }
    Tile* tileAt(int index) const {
        auto* cell = static_cast<JourneyGridCell*>(cellOfItem(index));
        return cell ? static_cast<Tile*>(cell->tile()) : nullptr;
    }
    // Applies the margins and the footer after the owner changed them.
    void relayout() {
        setModel(this);
        reloadData();
    }

private:
    double marginFor(double viewWidth) const { return margin ? std::round(margin(viewWidth)) : 0; }
    int itemCount() const override { return static_cast<int>(items_.size()); }
    QString keyOfItem(int item) const override { return QString::number(item); }
    Layout layoutForWidth(int viewportWidth) const override {
        const double side = marginFor(viewportWidth);
        const JourneyGridMetrics m = journeyGridMetrics(shape_, viewportWidth - 2 * side, items_.size());
        Layout layout;
        layout.columns = m.columns;
        layout.rowHeight = static_cast<int>(std::lround(m.tileHeight + shape_.rowGap));
        layout.spacing = static_cast<int>(std::lround(shape_.gap));
        layout.leftInset = static_cast<int>(side);
        layout.rightInset = static_cast<int>(side);
        layout.topInset = topInset;
        layout.footerHeight = footerView ? footerHeight + bottomInset : bottomInset;
        return layout;
    }
    QWidget* makeCell() override {
        return new JourneyGridCell(make_(), static_cast<int>(std::lround(shape_.rowGap)));
    }
    void configureCell(QWidget* widget, int item) override {
        auto* cell = static_cast<JourneyGridCell*>(widget);
        configure_(*static_cast<Tile*>(cell->tile()), items_[std::size_t(item)], item);
    }
    void itemShown(int item) override {
        const int columns = std::max(1, layout().columns);
        const int rows = (itemCount() + columns - 1) / columns;
        if (journeyGridNearEnd(item / columns, rows)) {
            onNearEnd();
        }
    }
    QWidget* footer() override { return footerView; }
    QWidget* header() override { return headerView; }

    JourneyGridShape shape_;
    Make make_;
    Configure configure_;
    std::vector<Item> items_;
};

} // namespace korvane
