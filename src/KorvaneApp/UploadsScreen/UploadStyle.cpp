/*
 * Supplies colours, fonts and images that are either forwarded from Brand and SystemColor or built
 * here from literal values. Colours made here live in function-local statics, so they are built on
 * the first call and the returned reference stays valid afterwards. Fonts are returned by value,
 * and each call asks Brand for the face again. The two image functions differ in kind: one maps a
 * status to a named symbol or a stroked arrow, the other paints text into an image sized from that
 * text's metrics.
 */
#include "KorvaneApp/UploadsScreen/UploadStyle.h"

#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/ChromeLabels.h"
#include "UI/SymbolImage.h"
#include "UI/SystemColor.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace korvane {

const DynamicColor& UploadStyle::accent() {
    return Brand::accent();
}
const DynamicColor& UploadStyle::accentText() {
    return Brand::accentText();
}
const DynamicColor& UploadStyle::warning() {
    return SystemColor::orange();
}
const DynamicColor& UploadStyle::warningText() {
    static const DynamicColor color = Brand::dynamicColor(0x9A4A00, 0xF0A040);
    return color;
}
const DynamicColor& UploadStyle::wash() {
    // The washes and the track are translucent black in light mode and translucent white in dark,
    // so they tint whatever lies beneath. QColor takes alpha as 0 to 255, hence the scaling: 0.05
    // * 255 = 12.75 rounds to 13, and 0.06 * 255 = 15.3 rounds to 15.
    static const DynamicColor color(QColor(0, 0, 0, qRound(0.05 * 255)),
                                    QColor(255, 255, 255, qRound(0.06 * 255)));
    return color;
}
const DynamicColor& UploadStyle::washStrong() {
    static const DynamicColor color(QColor(0, 0, 0, qRound(0.07 * 255)),
                                    QColor(255, 255, 255, qRound(0.09 * 255)));
    return color;
}
const DynamicColor& UploadStyle::track() {
    // The strongest of the three translucent fills: alpha 28 in light and 36 in dark, against 18
    // and 23 for washStrong.
    static const DynamicColor color(QColor(0, 0, 0, qRound(0.11 * 255)),
                                    QColor(255, 255, 255, qRound(0.14 * 255)));
    return color;
}
const DynamicColor& UploadStyle::cardStroke() {
    static const DynamicColor color = Brand::dynamicColor(0xE5E5E5, 0x262626);
    return color;
}
const DynamicColor& UploadStyle::sunkenFill() {
    static const DynamicColor color = Brand::dynamicColor(0xF5F5F5, 0x1A1A1A);
    return color;
}
const DynamicColor& UploadStyle::placeholderFill() {
    static const DynamicColor color(DynamicColor::hex(0xECECF0), DynamicColor::hex(0x2E2E32));
    return color;
}
const DynamicColor& UploadStyle::cardFill() {
    static const DynamicColor color = Brand::dynamicColor(0xFFFFFF, 0x111111);
    return color;
}

Font UploadStyle::headlineFont() {
    return Brand::font(18, FontWeight::semibold());
}
Font UploadStyle::bodyFont() {
    return Brand::font(13, FontWeight::regular());
}
Font UploadStyle::smallFont() {
    return Brand::font(12, FontWeight::regular());
}
Font UploadStyle::smallMediumFont() {
    return Brand::font(12, FontWeight::medium());
}
Font UploadStyle::smallSemiboldFont() {
    return Brand::font(12, FontWeight::semibold());
}
Font UploadStyle::causeFont() {
    return Brand::font(11.5, FontWeight::regular());
}
Font UploadStyle::captionSemiboldFont() {
    return Brand::font(11, FontWeight::semibold());
}
Font UploadStyle::captionFont() {
    return Brand::font(11, FontWeight::regular());
}
Font UploadStyle::monoFont() {
    return Brand::monoFont(12.5, FontWeight::regular());
}

std::optional<Image> UploadStyle::glyphImage(UploadPresenter::Glyph glyph, double size) {
    using G = UploadPresenter::Glyph;
    // Stays null until a case names a symbol, and is passed on after the switch, so a new
    // enumerator needs its own case here. The arrow returns early because it is drawn, not looked
    // up.
    const char* name = nullptr;
    switch (glyph) {
    case G::arrowUp:
        // The shared upload arrow, stroked 2.2 units wide on its 24-unit grid.
        return Image::drawn(QSizeF(size, size), true, [](QPainter& painter, const QRectF& rect) {
            strokeUploadArrow(painter, rect, 2.2);
        });
    case G::check:
        name = "checkmark";
        break;
    case G::alert:
        name = "exclamationmark.circle";
        break;
    case G::pause:
        name = "pause";
        break;
    case G::hardDrive:
        name = "internaldrive";
        break;
    case G::cloudOff:
        name = "icloud.slash";
        break;
    case G::wifiOff:
        name = "wifi.slash";
        break;
    case G::shieldAlert:
        name = "exclamationmark.shield";
        break;
    case G::key:
        name = "key";
        break;
    case G::clock:
        name = "clock";
        break;
    case G::mail:
        name = "envelope";
        break;
    case G::spinner:
        name = "arrow.trianglehead.2.clockwise";
        break;
    }
    // At size 16 the symbol is requested at 13 points, while the arrow above gets the full 16 by
    // 16 rectangle.
    return SymbolImage::named(name, size - 3, FontWeight::semibold());
}

Image UploadStyle::shortcutImage(const std::string& shortcut, const QColor& color) {
    const QFont font = Brand::monoFont(11, FontWeight::regular()).qfont();
    const QString text = QString::fromStdString(shortcut);
    const QFontMetricsF metrics(font);
    // Rounded up to whole units so that fractional metrics don't clip the text; the extra 2 is the
    // gap on the left. An advance of 40.3 gives a width of 41 + 2 = 43.
    const QSizeF size(std::ceil(metrics.horizontalAdvance(text)) + 2, std::ceil(metrics.height()));
    // Font, text and colour are captured by value, so the drawing code doesn't depend on this
    // call's locals or on the caller's references.
    Image image = Image::drawn(size, false, [font, text, color](QPainter& painter, const QRectF& rect) {
        const QFontMetricsF shown(font);
        painter.save();
        painter.setFont(font);
        painter.setPen(color);
        // Drawing at a point places the baseline there, so the ascent is added to the centred top
        // edge. With an image height of 14, a font height of 13.4 and an ascent of 10.5, the
        // baseline is 0.3 + 10.5 = 10.8 below the top.
        painter.drawText(
            QPointF(rect.left() + 2, rect.top() + (rect.height() - shown.height()) / 2 + shown.ascent()),
            text);
        painter.restore();
    });
    // The shortcut is only painted, so its text is attached for assistive technology to read.
    image.setAccessibilityDescription(shortcut);
    return image;
}

} // namespace korvane
