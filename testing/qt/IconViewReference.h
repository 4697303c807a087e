#pragma once

#include <QAbstractListModel>
#include <QAbstractScrollArea>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QScrollBar>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Header only, so that a benchmark built without the test suites can use it.
namespace korvane::testing {

// What the photo grids are measured against: a QListView in icon mode over a list model of names
// and decoded thumbnails (shared round the rows), uniform items in a fixed grid.
class IconViewReference {
public:
    IconViewReference(std::vector<QString> names, const std::vector<QImage>& images, QSize viewport,
                      QSize icon, QSize grid)
        : model_(std::move(names), images) {
        view_.setViewMode(QListView::IconMode);
        view_.setUniformItemSizes(true);
        view_.setIconSize(icon);
        view_.setGridSize(grid);
        view_.setResizeMode(QListView::Adjust);
        view_.setMovement(QListView::Static);
        view_.resize(viewport);
        view_.setModel(&model_);
        view_.doItemsLayout();
    }
    QAbstractScrollArea& view() { return view_; }

private:
    class Model final : public QAbstractListModel {
    public:
        Model(std::vector<QString> names, const std::vector<QImage>& images)
            : names_(std::move(names)) {
            for (const QImage& image : images) {
                pixmaps_.push_back(QPixmap::fromImage(image));
            }
        }
        int rowCount(const QModelIndex&) const override { return static_cast<int>(names_.size()); }
        QVariant data(const QModelIndex& index, int role) const override {
            if (role == Qt::DisplayRole) {
                return names_[static_cast<std::size_t>(index.row())];
            }
            if (role == Qt::DecorationRole) {
                return pixmaps_[static_cast<std::size_t>(index.row()) % pixmaps_.size()];
            }
            return {};
        }

    private:
        std::vector<QString> names_;
        std::vector<QPixmap> pixmaps_;
    };
    Model model_;
    QListView view_;
};

// What a scroll-through repaints on each page: all of `widget`, or what a window repaints when
// `area` scrolls, its viewport and its scroll bar, with whatever of `widget` overlaps them.
enum class ScrollRepaint { whole, scrolledArea };

// The part of `widget` (an ancestor of `area`, or `area` itself) that a scroll of `area` repaints.
inline QRegion scrolledRegion(QWidget& widget, QAbstractScrollArea& area) {
    QRegion region;
    for (QWidget* part : {area.viewport(), static_cast<QWidget*>(area.verticalScrollBar())}) {
        if (part->isVisible()) {
            region += QRect(part->mapTo(&widget, QPoint(0, 0)), part->size());
        }
    }
    return region;
}

// Milliseconds of the first paint of `widget` into an image, and of a scroll-through of `area`
// page by page to its end that paints each page, the whole widget or what the scroll repaints.
inline std::pair<double, double> firstPaintAndScrollThrough(QWidget& widget, QAbstractScrollArea& area,
                                                            QSize size,
                                                            ScrollRepaint repaint = ScrollRepaint::whole) {
    const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
    QImage target(size, QImage::Format_ARGB32_Premultiplied);
    const auto start = std::chrono::steady_clock::now();
    widget.render(&target);
    const auto painted = std::chrono::steady_clock::now();
    const QRegion region = repaint == ScrollRepaint::whole ? QRegion() : scrolledRegion(widget, area);
    QScrollBar* bar = area.verticalScrollBar();
    for (int y = 0; y <= bar->maximum(); y += std::max(1, bar->pageStep())) {
        bar->setValue(y);
        widget.render(&target, QPoint(), region);
    }
    const auto scrolled = std::chrono::steady_clock::now();
    return {ms(painted - start), ms(scrolled - painted)};
}

// Milliseconds of each frame of a scroll-through of `area` page by page to its end, from one page
// down: the scroll position set and `widget` painted into an image of `size`. `afterFrame`, when
// given, runs after each frame, outside its time.
inline std::vector<double> scrollThroughFrames(QWidget& widget, QAbstractScrollArea& area, QSize size,
                                               const std::function<void()>& afterFrame = {}) {
    QImage target(size, QImage::Format_ARGB32_Premultiplied);
    QScrollBar* bar = area.verticalScrollBar();
    bar->setValue(0);
    widget.render(&target);
    const int step = std::max(1, bar->pageStep());
    std::vector<double> frames;
    for (int y = step; y < bar->maximum() + step; y += step) {
        const auto start = std::chrono::steady_clock::now();
        bar->setValue(std::min(y, bar->maximum()));
        widget.render(&target);
        frames.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (afterFrame) {
            afterFrame();
        }
    }
    return frames;
}

} // namespace korvane::testing
