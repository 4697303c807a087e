#include "KorvaneApp/Widgets/ChipPopUpButton.h"

#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/FocusRing.h"
#include "UI/Accessibility.h"
#include "UI/Animation.h"
#include "UI/ImageView.h"
#include "UI/SymbolImage.h"
#include "UI/SystemColor.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QEvent>
#include <QFontMetricsF>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

namespace korvane {

namespace {

Font chipFont() {
    return Brand::font(12.5, FontWeight::medium());
}

// The pop-up cell's own padding on each side of its title, part of its natural width.
constexpr double kTitlePadding = 6;
// Between the image and a title after it.
constexpr double kImageGap = 4;

} // namespace

ChipPopUpButton::ChipPopUpButton(bool pullsDown, QWidget* parent)
    : QComboBox(parent)
    , chevron_(new ImageView(this))
    , pullsDown_(pullsDown)
    , hover_(this, [this](bool hovering) {
        bool was = hovering_;
        hovering_ = hovering;
        if (was != hovering) {
            updateColors();
        }
    }) {
    setFont(chipFont().qfont());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Its width follows what it shows: an item added, removed or renamed (a pull-down's title is
    // its first item) has the layout ask for its size again, in the same round. The combo box's
    // own adjusting to its contents is left off: it resizes and repaints the box once more on a
    // timer of its own, a paint long after the change that asked for it.
    const auto itemsChanged = [this] {
        updateGeometry();
        update();
    };
    QAbstractItemModel* items = model();
    connect(items, &QAbstractItemModel::rowsInserted, this, itemsChanged);
    connect(items, &QAbstractItemModel::rowsRemoved, this, itemsChanged);
    connect(items, &QAbstractItemModel::dataChanged, this, itemsChanged);
    connect(items, &QAbstractItemModel::modelReset, this, itemsChanged);
    connect(items, &QAbstractItemModel::layoutChanged, this, itemsChanged);
    setFocusPolicy(Qt::TabFocus);
    setFocusRingOutline(*this, FocusRingOutline::capsule());
    chevron_->setImage(SymbolImage::named("chevron.down", 8.5, FontWeight::semibold()));
    chevron_->setTint(Brand::inkSecondary());
    Accessibility::setElement(chevron_, false);
    if (pullsDown_) {
        // The first item is the title; choosing another item is a command, not a selection.
        connect(this, QOverload<int>::of(&QComboBox::activated), this, [this](int) { setCurrentIndex(0); });
    }
}

ChipPopUpButton::~ChipPopUpButton() = default;

void ChipPopUpButton::setControlSize(ControlSize size) {
    controlSize_ = size;
    updateGeometry();
    placeChevron();
}

void ChipPopUpButton::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted) {
        return;
    }
    highlighted_ = highlighted;
    updateColors();
}

QString ChipPopUpButton::displayedTitle() const {
    if (pullsDown_) {
        return count() > 0 ? itemText(0) : QString();
    }
    return currentText();
}

void ChipPopUpButton::setImage(std::optional<Image> image) {
    image_ = std::move(image);
    updateGeometry();
    update();
}

QRectF ChipPopUpButton::imageRect() const {
    if (!image_) {
        return {};
    }
    const QRectF title = cell_.titleRect(QRectF(rect())).adjusted(kTitlePadding, 0, -kTitlePadding, 0);
    const QSizeF size = image_->size();
    return QRectF(QPointF(title.left(), (height() - size.height()) / 2), size);
}

QSize ChipPopUpButton::sizeHint() const {
    QFontMetricsF fm(chipFont().qfont());
    double natural = 0;
    if (pullsDown_) {
        natural = fm.horizontalAdvance(displayedTitle());
    } else {
        for (int i = 0; i < count(); ++i) {
            natural = std::max(natural, fm.horizontalAdvance(itemText(i)));
        }
    }
    int height = (controlSize_ == ControlSize::small || controlSize_ == ControlSize::mini) ? 24 : 28;
    if (image_) {
        natural += image_->size().width() + (displayedTitle().isEmpty() ? 0 : kImageGap);
    }
    natural += 2 * kTitlePadding;
    return {static_cast<int>(std::ceil(natural) + cell_.insets.leading + cell_.insets.trailing), height};
}

void ChipPopUpButton::updateColors() {
    double fraction = highlighted_ ? 0.10 : (hovering_ && isEnabled() ? 0.05 : 0.0);
    QColor base = Brand::controlFill().resolve(this);
    fill_ = fraction > 0 ? blendColor(base, Brand::ink().resolve(this), fraction) : base;
    border_ = Brand::controlBorder().resolve(this);
    update();
}

void ChipPopUpButton::placeChevron() {
    QSize s = chevron_->sizeHint();
    // Its trailing edge 11 points inside the chip's, its centre half a point below the chip's.
    chevron_->setGeometry(width() - 11 - s.width(),
                          static_cast<int>(std::lround((height() - s.height()) / 2.0 + 0.5)), s.width(),
                          s.height());
}

void ChipPopUpButton::resizeEvent(QResizeEvent* event) {
    QComboBox::resizeEvent(event);
    placeChevron();
}

void ChipPopUpButton::showPopup() {
    setHighlighted(true);
    // A pull-down's first item is its title, not a command: the menu leaves it out and opens
    // with no row highlighted.
    auto* list = qobject_cast<QListView*>(view());
    if (pullsDown_ && list && count() > 0) {
        list->setRowHidden(0, true);
    }
    QComboBox::showPopup();
    if (pullsDown_ && list) {
        list->setCurrentIndex(QModelIndex());
    }
}

void ChipPopUpButton::hidePopup() {
    QComboBox::hidePopup();
    setHighlighted(false);
}

void ChipPopUpButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        setHighlighted(true);
    }
    QComboBox::mousePressEvent(event);
}

void ChipPopUpButton::mouseReleaseEvent(QMouseEvent* event) {
    QComboBox::mouseReleaseEvent(event);
    if (!view()->isVisible()) {
        setHighlighted(false);
    }
}

void ChipPopUpButton::wheelEvent(QWheelEvent* event) {
    // A wheel passing over the chip scrolls the page that holds it; only a chip the user is
    // working with, the one with keyboard focus, steps through its items (and acts on them).
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

bool ChipPopUpButton::event(QEvent* event) {
    bool handled = QComboBox::event(event);
    // Moving into a shown window, or any change of appearance, gives the chip its colours.
    bool movedIntoWindow =
        (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) && isInWindow(this);
    if (event->type() == Appearance::changeEventType() || movedIntoWindow) {
        updateColors();
    }
    return handled;
}

void ChipPopUpButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(alphaValue());
    QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    double radius = bounds.height() / 2;
    p.setPen(fill_ ? QPen(border_, 1) : Qt::NoPen);
    p.setBrush(fill_.value_or(QColor(0, 0, 0, 0)));
    p.drawRoundedRect(bounds, radius, radius);

    // The title is the platform's default label colour, drawn inside the cell's title frame
    // after the cell's own padding.
    QRectF titleRect = cell_.titleRect(QRectF(rect())).adjusted(kTitlePadding, 0, -kTitlePadding, 0);
    const QColor ink = SystemColor::label().resolve(this);
    if (image_) {
        const QRectF imageAt = imageRect();
        image_->paint(p, imageAt, ink);
        titleRect.setLeft(imageAt.right() + kImageGap);
    }
    QFont font = chipFont().qfont();
    p.setFont(font);
    p.setPen(ink);
    QString title = QFontMetricsF(font).elidedText(displayedTitle(), Qt::ElideRight, titleRect.width());
    p.drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft, title);
}

} // namespace korvane
