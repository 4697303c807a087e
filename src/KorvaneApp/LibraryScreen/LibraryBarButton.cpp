/*
 * Paints a flat button by hand: an optional title and an optional image, centred as one group,
 * over a translucent rounded highlight while the button is down. The setters store what they are
 * given; those that affect the size call updateGeometry so that a layout asks sizeHint again,
 * while the colour setters only repaint. sizeHint and paintEvent each measure the content with the
 * same font and the same gap of 4, so a change to one measurement has to be made in both.
 */
#include "KorvaneApp/LibraryScreen/LibraryBarButton.h"

#include "KorvaneApp/Widgets/Brand.h"

#include <QFontMetrics>
#include <QPainter>

namespace korvane {

LibraryBarButton::LibraryBarButton(QWidget* parent)
    : QAbstractButton(parent)
    , font_(Brand::font(12, FontWeight::medium()))
    , titleColor_(Brand::ink())
    , tint_(Brand::ink()) {
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::ArrowCursor);
}

void LibraryBarButton::setTitle(const std::string& title) {
    title_ = title;
    // The base class's text is kept equal to the title because Qt's button accessibility falls
    // back to it when no accessible name is set.
    setText(QString::fromStdString(title));
    updateGeometry();
    update();
}

void LibraryBarButton::setTitleFont(const Font& font) {
    font_ = font;
    updateGeometry();
    update();
}

void LibraryBarButton::setTitleColor(const DynamicColor& color) {
    titleColor_ = color;
    update();
}

void LibraryBarButton::setImage(std::optional<Image> image, ImagePlace place) {
    image_ = std::move(image);
    place_ = place;
    updateGeometry();
    update();
}

void LibraryBarButton::setTint(const DynamicColor& tint) {
    tint_ = tint;
    update();
}

void LibraryBarButton::setFixedContentWidth(int width) {
    fixedWidth_ = width;
    updateGeometry();
}

QSize LibraryBarButton::sizeHint() const {
    const QFontMetrics metrics(font_.qfont());
    const int text = title_.empty() ? 0 : metrics.horizontalAdvance(QString::fromStdString(title_));
    const int image = image_ ? int(std::ceil(image_->size().width())) : 0;
    const int gap = text > 0 && image > 0 ? 4 : 0;
    const int height = std::max(metrics.height(), image_ ? int(std::ceil(image_->size().height())) : 0) + 8;
    // A title 50 wide with an image 8 wide gives 50 + 8 + 4 + 12 = 74, and the image alone gives 8
    // + 8 = 16. A fixed width above 0 replaces the whole sum, padding included.
    const int width = fixedWidth_ > 0 ? fixedWidth_ : text + image + gap + (text > 0 ? 12 : 8);
    return {width, std::max(height, 26)};
}

void LibraryBarButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown()) {
        // Colours are resolved against this widget at each paint instead of being stored as plain
        // colours.
        QColor press = tint_.resolve(this);
        press.setAlphaF(0.12);
        painter.setPen(Qt::NoPen);
        painter.setBrush(press);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
    const QFontMetrics metrics(font_.qfont());
    const QString text = QString::fromStdString(title_);
    const int textWidth = text.isEmpty() ? 0 : metrics.horizontalAdvance(text);
    const QSizeF imageSize = image_ ? image_->size() : QSizeF();
    const double gap = textWidth > 0 && image_ ? 4 : 0;
    const double total = textWidth + imageSize.width() + gap;
    double x = (width() - total) / 2;
    // Draws at x and then moves x past the image and the gap, so the same code serves both places:
    // a leading image pushes the title right, a trailing one lands where the title left x. In a
    // width of 100, a title of 50 and an image of 8 start at (100 - 62) / 2 = 19, which puts a
    // title after a leading image at 31.
    const auto drawImage = [&] {
        if (!image_) {
            return;
        }
        image_->paint(painter, QRectF(QPointF(x, (height() - imageSize.height()) / 2), imageSize),
                      tint_.resolve(this));
        x += imageSize.width() + gap;
    };
    if (place_ == ImagePlace::leading) {
        drawImage();
    }
    if (textWidth > 0) {
        painter.setFont(font_.qfont());
        painter.setPen(titleColor_.resolve(this));
        // The advance was measured in whole pixels, so one more keeps the last glyph from being
        // cut at the rectangle's edge.
        painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text);
        x += textWidth + gap;
    }
    if (place_ == ImagePlace::trailing) {
        drawImage();
    }
}

} // namespace korvane
