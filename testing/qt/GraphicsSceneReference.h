#pragma once

#include <QGraphicsEllipseItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <vector>

// Header only, so that a benchmark built without the test suites can use it.
namespace korvane::testing {

// What the map's pins are measured against: a QGraphicsScene in the map's zoom-0 world points (the
// world one square of `worldSide`) with a 20-point disc for each point, kept the same size on
// screen whatever the zoom, in the scene's BSP index; a view without scroll bars shows it.
class GraphicsSceneReference {
public:
    GraphicsSceneReference(const std::vector<QPointF>& points, double worldSide, QSize viewport)
        : scene_(QRectF(0, 0, worldSide, worldSide))
        , view_(&scene_) {
        scene_.setItemIndexMethod(QGraphicsScene::BspTreeIndex);
        const QPen pen(Qt::white, 3);
        const QBrush brush(QColor(0x57, 0x53, 0xD4));
        for (const QPointF& point : points) {
            auto* item = scene_.addEllipse(QRectF(-10, -10, 20, 20), pen, brush);
            item->setFlag(QGraphicsItem::ItemIgnoresTransformations);
            item->setPos(point);
        }
        view_.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view_.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view_.setRenderHint(QPainter::Antialiasing);
        view_.setFrameShape(QFrame::NoFrame);
        view_.setTransformationAnchor(QGraphicsView::NoAnchor);
        view_.resize(viewport);
        view_.show();
    }

    // One frame: the view centred on a world point at a scale, painted into the canvas.
    void frame(QPointF center, double scale, QImage& canvas) {
        view_.setTransform(QTransform::fromScale(scale, scale));
        view_.centerOn(center);
        QPainter painter(&canvas);
        view_.render(&painter);
    }

private:
    QGraphicsScene scene_;
    QGraphicsView view_;
};

} // namespace korvane::testing
