#include "UI/ApplicationStyle.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTransform>
#include <cmath>

namespace korvane {
namespace {

class ApplicationStyle final : public QProxyStyle {
public:
    explicit ApplicationStyle(QStyle* base)
        : QProxyStyle(base) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_Frame && drawsHairlineFrame(widget) && fractionalScale(painter)) {
            drawWholeFrame(*option, *painter);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

private:
    // The plain frame this style draws as a one-pixel outline; a combo box's list keeps its own.
    bool drawsHairlineFrame(const QWidget* widget) const {
        return baseStyle()->name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) == 0 &&
               !(widget && widget->inherits("QComboBoxPrivateContainer"));
    }

    // Drawn at a scale that puts a point's edge between device pixels: a window's own and a
    // picture's taken of it alike, both in the painter's transform to the device.
    static bool fractionalScale(const QPainter* painter) {
        const QTransform toDevice = painter->deviceTransform();
        const auto fractional = [](qreal scale) { return std::abs(scale - std::round(scale)) > 0.01; };
        return fractional(toDevice.m11()) || fractional(toDevice.m22());
    }

    // The outline as the desktop's style colours it, laid as four bands of one point each inside
    // the box: each band covers a whole device pixel wherever the box falls, and none lies under
    // the box's contents, which start one point in.
    static void drawWholeFrame(const QStyleOption& option, QPainter& painter) {
        const QColor outline = option.palette.window().style() == Qt::TexturePattern
                                   ? QColor(0, 0, 0, 160)
                                   : option.palette.window().color().darker(140).lighter(108);
        const QRect& box = option.rect;
        if (box.width() < 2 || box.height() < 2) {
            return;
        }
        const qreal left = box.x();
        const qreal top = box.y();
        const qreal width = box.width();
        const qreal height = box.height();
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(QRectF(left, top, width, 1), outline);
        painter.fillRect(QRectF(left, top + height - 1, width, 1), outline);
        painter.fillRect(QRectF(left, top + 1, 1, height - 2), outline);
        painter.fillRect(QRectF(left + width - 1, top + 1, 1, height - 2), outline);
        painter.restore();
    }
};

} // namespace

QStyle* makeApplicationStyle(QStyle* base) {
    return new ApplicationStyle(base);
}

void installApplicationStyle() {
    // Over the style the application was started with, one named on its command line too.
    QStyle* started = QApplication::style();
    QStyle* base = started ? QStyleFactory::create(started->name()) : nullptr;
    QApplication::setStyle(makeApplicationStyle(base));
}

} // namespace korvane
