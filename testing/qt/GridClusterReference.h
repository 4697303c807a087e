#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QSize>
#include <QString>
#include <cmath>
#include <unordered_map>
#include <vector>

// Header only, so that a benchmark built without the test suites can use it.
namespace korvane::testing {

// What the map's clustering is measured against: the plainest clustering there is. Every frame
// each point is taken to the screen, dropped when it lies beyond the margin, and counted into a
// square cell of the pin's size; a cell of one point is drawn as the pin's disc at that point, a
// cell of more as the cluster's larger disc with the count, at its first point, each from a
// picture of its look drawn once (as the map's views are). Points are in the map's zoom-0 world
// points; nothing is kept from one frame to the next but the cells' storage and the pictures.
class GridClusterReference {
public:
    struct Sizes {
        double pin = 24;
        double cluster = 36;
        double margin = 64;
    };

    GridClusterReference(std::vector<QPointF> points, QSize viewport, Sizes sizes)
        : points_(std::move(points))
        , viewport_(viewport)
        , sizes_(sizes) {
        columns_ = static_cast<int>(std::ceil((viewport.width() + 2 * sizes.margin) / sizes.pin));
        rows_ = static_cast<int>(std::ceil((viewport.height() + 2 * sizes.margin) / sizes.pin));
        cells_.resize(static_cast<std::size_t>(columns_) * rows_);
        font_.setPixelSize(11);
        font_.setBold(true);
    }

    // One frame: the view centred on a world point at a scale, painted into the canvas. Returns
    // the number of points drawn, alone or in a cluster.
    std::size_t frame(QPointF center, double scale, QImage& canvas) {
        for (Cell& cell : cells_) {
            cell.count = 0;
        }
        const QPointF half(viewport_.width() / 2.0, viewport_.height() / 2.0);
        std::size_t counted = 0;
        for (const QPointF& point : points_) {
            const QPointF at = (point - center) * scale + half;
            const double x = at.x() + sizes_.margin, y = at.y() + sizes_.margin;
            if (x < 0 || y < 0) {
                continue;
            }
            const int column = static_cast<int>(x / sizes_.pin), row = static_cast<int>(y / sizes_.pin);
            if (column >= columns_ || row >= rows_) {
                continue;
            }
            Cell& cell = cells_[static_cast<std::size_t>(row) * columns_ + column];
            if (cell.count++ == 0) {
                cell.first = at;
            }
            ++counted;
        }
        QPainter painter(&canvas);
        painter.fillRect(canvas.rect(), QColor(0xEE, 0xF0, 0xF2));
        for (const Cell& cell : cells_) {
            if (cell.count == 0) {
                continue;
            }
            const QImage& look = lookOf(cell.count);
            painter.drawImage(QPointF(std::round(cell.first.x() - look.width() / 2.0),
                                      std::round(cell.first.y() - look.height() / 2.0)),
                              look);
        }
        return counted;
    }

private:
    const QImage& lookOf(int count) {
        auto found = looks_.find(count);
        if (found != looks_.end()) {
            return found->second;
        }
        const double side = count == 1 ? sizes_.pin : sizes_.cluster;
        QImage look(QSize(static_cast<int>(side), static_cast<int>(side)),
                    QImage::Format_ARGB32_Premultiplied);
        look.fill(Qt::transparent);
        QPainter painter(&look);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::white, 3));
        painter.setBrush(QColor(0x57, 0x53, 0xD4));
        painter.drawEllipse(QRectF(look.rect()).adjusted(2, 2, -2, -2));
        if (count > 1) {
            painter.setFont(font_);
            painter.setPen(Qt::white);
            painter.drawText(look.rect(), Qt::AlignCenter, QString::number(count));
        }
        painter.end();
        return looks_.emplace(count, std::move(look)).first->second;
    }

    struct Cell {
        int count = 0;
        QPointF first;
    };
    std::vector<QPointF> points_;
    QSize viewport_;
    Sizes sizes_;
    int columns_ = 0;
    int rows_ = 0;
    std::vector<Cell> cells_;
    QFont font_;
    std::unordered_map<int, QImage> looks_;
};

} // namespace korvane::testing
