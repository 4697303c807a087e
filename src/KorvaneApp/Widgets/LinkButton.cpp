/*
 * Draws a text link in one of two looks, chosen at construction and fixed from then on. The size
 * hint and the painting measure with the same fonts and spacing, so a change to one needs the same
 * change in the other. Hover changes arrive through a callback that stores the state and asks for
 * a repaint.
 */
#include "KorvaneApp/Widgets/LinkButton.h"

#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/ChromeFont.h"
#include "KorvaneApp/Widgets/FocusRing.h"
#include "UI/SymbolImage.h"
#include "UI/SystemColor.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace korvane {

namespace {

constexpr double kArrowGap = 2;

Font inkFont() {
    return Brand::font(13, FontWeight::medium());
}

} // namespace

LinkButton::LinkButton(const std::string& text, QWidget* parent)
    : LinkButton(text, Look::accent, parent) {}

LinkButton::LinkButton(const std::string& text, Look look, QWidget* parent)
    : QAbstractButton(parent)
    , look_(look)
    , text_(text)
    , hover_(this, [this](bool hovering) {
        // Stored before the update, as painting reads it to choose the underline.
        hovering_ = hovering;
        updateTitle();
    }) {
    if (look_ == Look::accent) {
        // The ink look leaves the arrow empty, and both measuring and painting test for that.
        arrow_ = SymbolImage::named("arrow.up.right", 12, FontWeight::medium());
    }
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the link, but a click does not take the keyboard from the control that has it.
    setFocusPolicy(Qt::TabFocus);
    setFocusRingOutline(*this, FocusRingOutline::rounded(3));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The base class gets the text too, though painting and measuring here use text_.
    QAbstractButton::setText(QString::fromStdString(text));
    setAccessibleName(QString::fromStdString(text));
    updateTitle();
}

void LinkButton::updateTitle() {
    updateGeometry();
    update();
}

QSize LinkButton::sizeHint() const {
    if (look_ == Look::ink) {
        // A point of room on either side, so the focus ring clears the first and last letters.
        QFontMetricsF fm(inkFont().qfont());
        // The 2 extra points match the 1-point left offset used in painting. Rounding up keeps a
        // fractional width from cutting the last letter: 57.3 becomes 58, then 60.
        return {static_cast<int>(std::ceil(fm.horizontalAdvance(QString::fromStdString(text_)))) + 2,
                static_cast<int>(std::ceil(fm.height()))};
    }
    QFontMetricsF fm(ChromeFont::captionMedium().qfont());
    double w = fm.horizontalAdvance(QString::fromStdString(text_)) +
               (arrow_ ? kArrowGap + arrow_->size().width() : 0);
    // The taller of text and arrow sets the height, and painting centres each of them in it.
    double h = std::max(fm.height(), arrow_ ? arrow_->size().height() : 0.0);
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h))};
}

bool LinkButton::event(QEvent* event) {
    if (Appearance::affects(event)) {
        // Colours are resolved while painting, so a repaint is enough to pick up a new appearance.
        update();
    }
    return QAbstractButton::event(event);
}

void LinkButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (look_ == Look::ink) {
        QFont font = inkFont().qfont();
        font.setUnderline(true);
        p.setFont(font);
        p.setPen(Brand::ink().resolve(this));
        QFontMetricsF fm(font);
        p.drawText(QPointF(1, (height() - fm.height()) / 2 + fm.ascent()), QString::fromStdString(text_));
        return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    QColor accent = SystemColor::controlAccent().resolve(this);
    QFont font = ChromeFont::captionMedium().qfont();
    font.setUnderline(hovering_);
    QFontMetricsF fm(font);
    p.setFont(font);
    p.setPen(accent);
    // Text is drawn from its baseline: with a height of 20, a line height of 16 and an ascent of
    // 12, it lies at 2 + 12 = 14.
    double baseline = (height() - fm.height()) / 2 + fm.ascent();
    QString title = QString::fromStdString(text_);
    p.drawText(QPointF(0, baseline), title);
    if (arrow_) {
        QSizeF s = arrow_->size();
        // Placed after the measured text, not at the right edge, so the arrow stays beside the
        // title if the widget is wider than its hint.
        double x = fm.horizontalAdvance(title) + kArrowGap;
        arrow_->paint(p, QRectF(QPointF(x, (height() - s.height()) / 2), s), accent);
    }
}

} // namespace korvane
