/*
 * Paints a blurred shadow around a card from a separate widget that lives in one of the card's
 * ancestors, where there is room beyond the card's own parent. follow chooses that host and
 * watches the widgets on the way to it, then place sets position, stacking and visibility. The
 * event filter leads back to one of these two whenever the card or a watched ancestor changes.
 * Painting uses a blurred image that is cached by card size. Since the host owns the shadow, the
 * card's destruction has to delete it separately.
 */
#include "KorvaneApp/Widgets/SoftShadow.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace korvane {

namespace {

// One pass of a box blur of `radius` along rows (step 1) or columns (step = width) of an alpha
// plane; three passes come close to a Gaussian fall-off.
void boxBlur(std::vector<std::uint8_t>& alpha, int width, int height, int radius, bool rows) {
    const int lines = rows ? height : width;
    const int length = rows ? width : height;
    const int step = rows ? 1 : width;
    // The pass writes its result over its input, while the running sum still needs the unblurred
    // values, so each line is copied first.
    std::vector<std::uint8_t> line(static_cast<std::size_t>(length));
    const int window = 2 * radius + 1;
    for (int l = 0; l < lines; ++l) {
        std::uint8_t* at = alpha.data() + (rows ? l * width : l);
        for (int i = 0; i < length; ++i) {
            line[static_cast<std::size_t>(i)] = at[i * step];
        }
        int sum = 0;
        const auto value = [&](int i) {
            // Beyond the ends counts as transparent, so the alpha fades out towards the borders of
            // the plane.
            return i < 0 || i >= length ? 0 : int(line[static_cast<std::size_t>(i)]);
        };
        for (int i = -radius; i <= radius; ++i) {
            sum += value(i);
        }
        for (int i = 0; i < length; ++i) {
            at[i * step] = static_cast<std::uint8_t>(sum / window);
            sum += value(i + radius + 1) - value(i - radius);
        }
    }
}

int extentOf(const SoftShadow::Style& style) {
    // One extent serves all four sides, so the larger offset counts everywhere: blur 12 with
    // offset (0, 4) gives 16.
    return static_cast<int>(
        std::ceil(style.blur + std::max(std::abs(style.offset.x()), std::abs(style.offset.y()))));
}

} // namespace

SoftShadow* SoftShadow::beneath(QWidget* card, Style style) {
    return new SoftShadow(card, std::move(style));
}

SoftShadow::SoftShadow(QWidget* card, Style style)
    : card_(card)
    , style_(std::move(style)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName({});
    hide();
    QObject::connect(card, &QObject::destroyed, this, [this] { deleteLater(); });
    card->installEventFilter(this);
    follow();
}

QRect SoftShadow::shadowRect() const {
    return isHidden() ? QRect() : geometry();
}

void SoftShadow::follow() {
    QWidget* slot = card_ ? card_->parentWidget() : nullptr;
    std::vector<QPointer<QWidget>> chain;
    QWidget* host = slot;
    if (slot) {
        // The nearest ancestor the shadow fits in, the window at the most.
        const int extent = extentOf(style_);
        QRect inHost = card_->geometry();
        // Stops at the first ancestor that holds the card grown by the extent on each side. If
        // even the window is too small it is still used, and place cuts the shadow at its edges.
        while (!host->isWindow() && host->parentWidget() &&
               !host->rect().contains(inHost.adjusted(-extent, -extent, extent, extent))) {
            chain.emplace_back(host);
            // pos() is relative to the host's parent, so this carries the card's rectangle one
            // level up. It must happen before host moves on.
            inHost.translate(host->pos());
            host = host->parentWidget();
        }
        chain.emplace_back(host);
    }
    // Watched anew only when the way to the host changed: a filter installed again from inside
    // the event it filters would be asked twice.
    if (chain != watched_) {
        for (const auto& widget : watched_) {
            // The filter on the card comes from the constructor and has to stay, as it reports
            // when the card gets another parent.
            if (widget && widget != card_) {
                widget->removeEventFilter(this);
            }
        }
        watched_ = std::move(chain);
        for (const auto& widget : watched_) {
            widget->installEventFilter(this);
        }
    }
    if (!host) {
        hide();
        return;
    }
    if (parentWidget() != host) {
        // Qt hides a widget when its parent changes; place shows it again if the card is visible.
        setParent(host);
    }
    place();
}

void SoftShadow::place() {
    QWidget* host = parentWidget();
    // Visibility is asked relative to the host, so the shadow can be set up before the window
    // itself is shown.
    if (!card_ || !host || !card_->isVisibleTo(host) || card_->size().isEmpty()) {
        hide();
        return;
    }
    const int extent = extentOf(style_);
    const QRect card(card_->mapTo(host, QPoint(0, 0)), card_->size());
    setGeometry(card.adjusted(-extent, -extent, extent, extent).intersected(host->rect()));
    // Just over the card's own branch of the host, under whatever stands over it.
    QWidget* branch = card_;
    // Climbs from the card to the host's direct child that contains it, because stacking only
    // works among siblings.
    while (branch->parentWidget() && branch->parentWidget() != host) {
        branch = branch->parentWidget();
    }
    QWidget* above = nullptr;
    bool passed = false;
    // Qt keeps child widgets in stacking order, bottom first, so the first one after the branch
    // stands directly over it. With children branch, shadow, badge, the shadow is skipped and put
    // under badge; with nothing above, it is raised to the top.
    for (QObject* child : host->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget == this || widget->isWindow()) {
            continue;
        }
        if (passed) {
            above = widget;
            break;
        }
        passed = widget == branch;
    }
    if (above) {
        stackUnder(above);
    } else {
        raise();
    }
    show();
    update();
}

bool SoftShadow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Resize:
        // Pinned elsewhere, or grown or shrunk: another ancestor may be the one with room now.
        follow();
        break;
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide:
        // When the host itself moves, its children move along and the card's place inside it stays
        // the same.
        if (watched != parentWidget()) {
            place();
        }
        break;
    default:
        break;
    }
    // The filter only observes; the events go on to their widgets.
    return false;
}

const QImage& SoftShadow::shadowImage(QSize cardSize) {
    // Three blur passes are costly, so moving or restacking reuses the image and only a new card
    // size rebuilds it.
    if (imageFor_ == cardSize && !image_.isNull()) {
        return image_;
    }
    imageFor_ = cardSize;
    // Leaves room for the blur on each side: blur 12 gives 13, so a card of 200 by 100 gets an
    // image of 226 by 126. paintEvent recovers this pad as half the difference in width.
    const int pad = static_cast<int>(std::ceil(style_.blur)) + 1;
    const int width = cardSize.width() + 2 * pad;
    const int height = cardSize.height() + 2 * pad;
    QImage mask(width, height, QImage::Format_Alpha8);
    mask.fill(0);
    {
        // The inner scope ends the painter before the mask's pixels are read.
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(pad, pad, cardSize.width(), cardSize.height()), style_.cornerRadius,
                            style_.cornerRadius);
        painter.fillPath(path, Qt::black);
    }
    std::vector<std::uint8_t> alpha(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        // QImage may pad its rows for alignment, so they are copied one by one into a plane
        // without gaps.
        std::copy_n(mask.constScanLine(y), width, alpha.data() + static_cast<std::size_t>(y) * width);
    }
    // Each of the three passes spreads the edge by the radius, so a third of the blur reaches
    // about the full blur: 12 gives 4, and three passes spread 12.
    const int radius = std::max(1, static_cast<int>(std::lround(style_.blur / 3)));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(alpha, width, height, radius, true);
        boxBlur(alpha, width, height, radius, false);
    }
    image_ = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    const double opacity = style_.color.alphaF();
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int a =
                static_cast<int>(std::lround(alpha[static_cast<std::size_t>(y) * width + x] * opacity));
            // The format expects colour channels already multiplied by alpha: red 200 at alpha 51
            // is stored as 40.
            line[x] = qRgba(style_.color.red() * a / 255, style_.color.green() * a / 255,
                            style_.color.blue() * a / 255, a);
        }
    }
    return image_;
}

void SoftShadow::paintEvent(QPaintEvent*) {
    if (!card_ || !parentWidget()) {
        return;
    }
    // Computed from the real positions, because the shadow may have been cut at the host's edge
    // and the card then does not lie one extent inside it.
    const QRect card(card_->mapTo(parentWidget(), QPoint(0, 0)) - pos(), card_->size());
    const QImage& image = shadowImage(card.size());
    const int pad = (image.width() - card.width()) / 2;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Only outside the card: under it the card's own fill shows, and a card with a see-through
    // corner would show a dark one.
    QPainterPath outside;
    outside.addRect(rect());
    QPainterPath inside;
    inside.addRoundedRect(QRectF(card), style_.cornerRadius, style_.cornerRadius);
    painter.setClipPath(outside.subtracted(inside));
    // Subtracting the pad puts the blurred card shape over the card before the style's offset,
    // rounded to whole pixels, shifts it.
    painter.drawImage(card.topLeft() + style_.offset.toPoint() - QPoint(pad, pad), image);
}

} // namespace korvane
