/*
 * Gives the list cells their shared painting helpers: elided single-line text, tinted symbols, and
 * the mapping from a row's icon and tone to a symbol name and colours. Fonts and rendered symbols
 * are kept in static maps, so repeated painting looks them up and does not build them again. The
 * maps have no lock and are meant to be used from the one thread that paints.
 */
#include "KorvaneApp/UploadsScreen/UploadCellDrawing.h"

#include "KorvaneApp/UploadsScreen/UploadStyle.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "UI/SymbolImage.h"
#include "UI/SystemColor.h"

#include <QFontMetrics>
#include <QImage>
#include <map>
#include <tuple>
#include <utility>

namespace korvane::UploadCellDrawing {

using UploadPresenter::RowIcon;
using UploadPresenter::StatusTone;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// The returned reference stays valid because std::map does not move its elements on insertion and
// nothing is erased here. The key has to hold each property that changes the resulting QFont; two
// fonts that differ in something left out would share the first one's entry.
const QFont& qfontOf(const Font& font) {
    static std::map<std::tuple<std::string, double, double, bool, int>, QFont> fonts;
    const auto key = std::tuple(font.postScriptName(), font.pointSize(), font.weight().value,
                                font.tabularDigits(), static_cast<int>(font.face()));
    auto found = fonts.find(key);
    if (found == fonts.end()) {
        found = fonts.emplace(key, font.qfont()).first;
    }
    return found->second;
}

// Text wider than the rectangle is shortened with an ellipsis; the width is cut to whole points
// first, so 120.7 counts as 120. The painter keeps the font and pen set here after the call.
void drawText(QPainter& painter, const QRectF& rect, const std::string& text, const Font& font,
              const QColor& color, Qt::TextElideMode elide, int flags) {
    const QFont& qfont = qfontOf(font);
    painter.setFont(qfont);
    painter.setPen(color);
    const QString elided = QFontMetrics(qfont).elidedText(qs(text), elide, static_cast<int>(rect.width()));
    painter.drawText(rect, flags | Qt::TextSingleLine, elided);
}

const char* symbolOf(RowIcon icon) {
    switch (icon) {
    case RowIcon::circle:
        return "circle";
    case RowIcon::clock:
        return "clock";
    case RowIcon::check:
        return "checkmark";
    case RowIcon::alert:
        return "exclamationmark.circle";
    case RowIcon::pauseCircle:
        return "pause.circle";
    case RowIcon::slash:
        return "nosign";
    case RowIcon::copy:
        return "doc.on.doc";
    case RowIcon::spinner:
        return "arrow.trianglehead.2.clockwise";
    // A bar has no symbol. The null name returned for it is accepted by drawSymbol, which then
    // draws nothing.
    case RowIcon::bar:
        break;
    }
    return nullptr;
}

// Text has its own accent and warning colours, separate from those of symbolTone.
// UploadEarlierStrip::show makes the same choice for its outcome label, so a change here belongs
// there as well.
const DynamicColor& textTone(StatusTone tone) {
    return tone == StatusTone::accent    ? UploadStyle::accentText()
           : tone == StatusTone::warning ? UploadStyle::warningText()
                                         : Brand::textSecondary();
}
const DynamicColor& symbolTone(StatusTone tone) {
    return tone == StatusTone::accent    ? UploadStyle::accent()
           : tone == StatusTone::warning ? UploadStyle::warning()
                                         : SystemColor::secondaryLabel();
}

// Draws the symbol centred on the point. Images are cached per name, size, weight, tint and scale
// and are not evicted, so a tint that varied continuously would make the map grow with each new
// value.
void drawSymbol(QPainter& painter, const char* name, const QPointF& centre, double size, const QColor& tint,
                FontWeight weight) {
    if (!name) {
        return;
    }
    static std::map<std::tuple<std::string, double, double, QRgb, double>, QImage> rendered;
    const double scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The name is stored as a string so that keys compare by characters and not by pointer. The
    // scale is part of the key because a screen with another pixel ratio needs its own rendering.
    const auto key = std::tuple(std::string(name), size, weight.value, tint.rgba(), scale);
    auto found = rendered.find(key);
    if (found == rendered.end()) {
        // If the symbol is not found, the null image is cached too, so the lookup is not repeated
        // on later paints.
        QImage image;
        if (auto symbol = SymbolImage::named(name, size, weight)) {
            image = symbol->render(scale, tint);
            image.setDevicePixelRatio(scale);
        }
        found = rendered.emplace(key, std::move(image)).first;
    }
    const QImage& image = found->second;
    if (image.isNull()) {
        return;
    }
    // The size is in points, not pixels: 22 by 22 pixels at scale 2 count as 11 by 11, and around
    // the centre 50, 20 the image starts at 44.5, 14.5.
    const QSizeF s = image.deviceIndependentSize();
    painter.drawImage(QRectF(centre.x() - s.width() / 2, centre.y() - s.height() / 2, s.width(), s.height()),
                      image);
}

void drawDisclosure(QPainter& painter, const QPointF& centre, bool expanded, const QColor& color) {
    drawSymbol(painter, expanded ? "chevron.down" : "chevron.right", centre, 10, color);
}

} // namespace korvane::UploadCellDrawing
