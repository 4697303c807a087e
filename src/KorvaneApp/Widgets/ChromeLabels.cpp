/*
 * Makes small pieces of page chrome: label text, spoken announcements and the upload arrow. They
 * work independently, except that uploadArrowImage leaves its drawing to strokeUploadArrow, which
 * gets the painter and rectangle the image supplies.
 */
#include "KorvaneApp/Widgets/ChromeLabels.h"

#include "KorvaneApp/Widgets/Brand.h"
#include "UI/Announcements.h"
#include "UI/Image.h"

#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QString>

namespace korvane {

Label* makeSingleLineLabel(const std::string& text, const Font& font, const DynamicColor& color,
                           QWidget* parent) {
    auto* label = new Label(text, parent);
    label->setFont(font);
    label->setTextColor(color);
    label->setLineBreakMode(Label::LineBreakMode::byTruncatingTail);
    label->setMaximumNumberOfLines(1);
    label->setTruncatesLastVisibleLine(true);
    label->setHorizontalCompressionResistance(250);
    return label;
}

AttributedText eyebrowAttributedString(const std::string& text, const DynamicColor& color) {
    AttributedText a;
    // QString does the upper-casing so that letters beyond ASCII change too; the text can grow, as
    // "ß" becomes "SS".
    a.text = QString::fromStdString(text).toUpper().toStdString();
    a.font = Brand::monoFont(10, FontWeight::medium());
    a.color = color;
    a.kern = 0.8;
    return a;
}

void postAccessibilityAnnouncement(const std::string& text, bool highPriority) {
    if (text.empty()) {
        return;
    }
    Announcements::post({text, highPriority ? 90 : 50});
}

void strokeUploadArrow(QPainter& painter, const QRectF& rect, double lineWidth) {
    // Height plays no part in the scale: a rectangle 48 wide gives a unit of 2, so the arrow's tip
    // at (12, 3) lands 24 right of and 6 below its top left corner.
    double unit = rect.width() / 24.0;
    auto at = [&](double x, double y) { return QPointF(rect.x() + x * unit, rect.y() + y * unit); };
    QPainterPath path;
    path.moveTo(at(18, 9));
    path.lineTo(at(12, 3));
    path.lineTo(at(6, 9));
    path.moveTo(at(12, 3));
    path.lineTo(at(12, 17));
    path.moveTo(at(5, 21));
    path.lineTo(at(19, 21));
    // Saved and restored around the stroke, so the caller's pen, brush and render hints survive.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, lineWidth * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
    painter.restore();
}

Image uploadArrowImage(const QSizeF& size, double lineWidth) {
    Image image = Image::drawn(
        size, true, [lineWidth](QPainter& p, const QRectF& r) { strokeUploadArrow(p, r, lineWidth); });
    image.setAccessibilityDescription("Upload");
    return image;
}

} // namespace korvane
