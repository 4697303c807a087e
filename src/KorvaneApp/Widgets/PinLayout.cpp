/*
 * Places subviews in a container independently of one another, so they may overlap, each by the
 * mode and insets stored in its entry. The free functions at the end find or create the
 * container's PinLayout and add the view to it. Qt then asks for size hints, which combine the
 * entries by their largest extents, and calls setGeometry() with the final rectangle.
 * centeredFrame() works out the fully centred case from plain sizes, without using the layout's
 * state.
 */
#include "KorvaneApp/Widgets/PinLayout.h"

#include <QWidget>
#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

constexpr int kCenterMargin = 24;

PinLayout* pinLayout(QWidget* container) {
    // Reusing the layout lets several subviews share one container. A container with a layout of
    // another kind breaks the precondition asserted below, as a widget can hold just one layout.
    if (auto* existing = dynamic_cast<PinLayout*>(container->layout())) {
        return existing;
    }
    Q_ASSERT_X(!container->layout(), "pinSubview", "the container already has another layout");
    return new PinLayout(container);
}

int heightAt(const QLayoutItem* item, int width, QSize hint) {
    // centeredFrame() may be called without an item; the hint's height then stands as it is.
    return item && item->hasHeightForWidth() ? item->heightForWidth(width) : hint.height();
}

} // namespace

PinLayout::PinLayout(QWidget* container)
    : QLayout(container) {
    setContentsMargins(0, 0, 0, 0);
}

PinLayout::~PinLayout() {
    for (Entry& e : entries_) {
        // The layout owns its items but not the views in them, which belong to the container as
        // its children. An item handed out by takeAt() has left entries_, so its caller owns it.
        delete e.item;
    }
}

void PinLayout::add(QWidget* view, Mode mode, QMarginsF insets, std::optional<double> maxWidth) {
    // Makes the view a child of the container and takes it out of a layout it was already in
    // there. This has to come before the new entry is added, or that entry could be the one
    // removed.
    addChildWidget(view);
    entries_.push_back({new QWidgetItem(view), mode, insets, maxWidth});
    invalidate();
}

void PinLayout::addItem(QLayoutItem* item) {
    entries_.push_back({item, Mode::pinned, {}, std::nullopt});
}

QLayoutItem* PinLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? entries_[static_cast<std::size_t>(index)].item : nullptr;
}

QLayoutItem* PinLayout::takeAt(int index) {
    if (index < 0 || index >= count()) {
        return nullptr;
    }
    QLayoutItem* item = entries_[static_cast<std::size_t>(index)].item;
    entries_.erase(entries_.begin() + index);
    return item;
}

QSize PinLayout::sizeHint() const {
    QSize size(0, 0);
    for (const Entry& e : entries_) {
        QSize hint = e.item->sizeHint();
        int extraW = static_cast<int>(std::ceil(e.insets.left() + e.insets.right()));
        int extraH = static_cast<int>(std::ceil(e.insets.top() + e.insets.bottom()));
        if (e.mode == Mode::centered) {
            if (e.maxWidth) {
                hint.setWidth(std::min(hint.width(), static_cast<int>(*e.maxWidth)));
            }
            extraW = extraH = 2 * kCenterMargin;
        }
        // Takes the larger extent in each direction, not a sum. A pinned 200 x 40 hint with insets
        // of 8 all round needs 216 x 56, a centred 90 x 60 one needs 138 x 108, and together they
        // give 216 x 108.
        size = size.expandedTo(hint + QSize(extraW, extraH));
    }
    return size;
}

QSize PinLayout::minimumSize() const {
    QSize size(0, 0);
    for (const Entry& e : entries_) {
        // Centred views do not hold the container open: they set no minimum and may overflow it.
        if (e.mode == Mode::pinned) {
            QSize min = e.item->minimumSize();
            size = size.expandedTo(min + QSize(static_cast<int>(e.insets.left() + e.insets.right()),
                                               static_cast<int>(e.insets.top() + e.insets.bottom())));
        }
    }
    return size;
}

bool PinLayout::hasHeightForWidth() const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [](const Entry& e) { return e.mode == Mode::pinned && e.item->hasHeightForWidth(); });
}

int PinLayout::heightForWidth(int width) const {
    int h = 0;
    for (const Entry& e : entries_) {
        if (e.mode == Mode::pinned) {
            // The horizontal insets come off before the item is asked, as its height depends on
            // the width it really gets: at 300 with insets of 10 left and right, it is asked for
            // 280.
            int inner = width - static_cast<int>(e.insets.left() + e.insets.right());
            h = std::max(h, heightAt(e.item, inner, e.item->sizeHint()) +
                                static_cast<int>(e.insets.top() + e.insets.bottom()));
        } else {
            h = std::max(h, e.item->sizeHint().height());
        }
    }
    return h;
}

QRect PinLayout::centeredFrame(QSize container, QSize hint, int minimumWidth, std::optional<double> maxWidth,
                               const QLayoutItem* item) {
    int w = hint.width();
    if (maxWidth) {
        w = std::min(w, static_cast<int>(std::floor(*maxWidth)));
    }
    // The margins are not required: they narrow the view only as far as it gives way.
    int room = container.width() - 2 * kCenterMargin;
    if (w > room) {
        // In a container 200 wide the room is 152. A view with a hint of 300 and a minimum of 180
        // becomes 180 wide at x = 10; with a minimum of 250 it becomes 250 at x = -25. The inner
        // std::min keeps a minimum above maxWidth from widening the view again.
        w = std::max(room, std::min(w, std::max(minimumWidth, 0)));
    }
    // Measured after the width is final, since narrowing can make wrapping text taller.
    int h = heightAt(item, w, hint);
    return {(container.width() - w) / 2, (container.height() - h) / 2, w, h};
}

void PinLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    for (const Entry& e : entries_) {
        QRectF inner(rect.x() + e.insets.left(), rect.y() + e.insets.top(),
                     rect.width() - e.insets.left() - e.insets.right(),
                     rect.height() - e.insets.top() - e.insets.bottom());
        switch (e.mode) {
        case Mode::pinned:
            e.item->setGeometry(inner.toRect());
            break;
        case Mode::centeredVertically: {
            int w = static_cast<int>(inner.width());
            int h = heightAt(e.item, w, e.item->sizeHint());
            e.item->setGeometry(QRect(static_cast<int>(inner.x()), rect.y() + (rect.height() - h) / 2, w, h));
            break;
        }
        case Mode::centered: {
            QRect frame = centeredFrame(rect.size(), e.item->sizeHint(), e.item->minimumSize().width(),
                                        e.maxWidth, e.item);
            // centeredFrame() counts from a container at 0, 0, so the frame still has to be moved
            // to where the layout's rectangle starts.
            e.item->setGeometry(frame.translated(rect.topLeft()));
            break;
        }
        }
    }
}

void pinSubview(QWidget* container, QWidget* view, double top, double left, double bottom, double right) {
    // The parameters run top, left, bottom, right, while QMarginsF takes left, top, right, bottom,
    // hence the changed order.
    pinLayout(container)->add(view, PinLayout::Mode::pinned, QMarginsF(left, top, right, bottom));
}

void pinSubviewCenteredVertically(QWidget* container, QWidget* view, double leading, double trailing) {
    pinLayout(container)->add(view, PinLayout::Mode::centeredVertically, QMarginsF(leading, 0, trailing, 0));
}

void centerSubview(QWidget* container, QWidget* view, std::optional<double> maxWidth) {
    pinLayout(container)->add(view, PinLayout::Mode::centered, QMarginsF(), maxWidth);
}

} // namespace korvane
