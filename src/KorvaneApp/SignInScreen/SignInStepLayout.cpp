/*
 * Stacks a step's views from top to bottom, centring each one. heightForWidth and setGeometry walk
 * the entries in the same way, skipping empty items and adding a view's space only when another
 * visible view follows. The two walks must stay in step, or the views would no longer fit the
 * height that was reported.
 */
#include "KorvaneApp/SignInScreen/SignInStepLayout.h"

#include <QWidget>
#include <algorithm>

namespace korvane {

SignInStepLayout::SignInStepLayout(QWidget* parent)
    : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

// Deletes the layout items alone; the widgets belong to their parent widget.
SignInStepLayout::~SignInStepLayout() {
    for (Entry& entry : entries_) {
        delete entry.item;
    }
}

void SignInStepLayout::addView(QWidget* view, int spaceAfter) {
    addChildWidget(view);
    entries_.push_back({new QWidgetItem(view), spaceAfter});
    invalidate();
}

void SignInStepLayout::setSpaceAfter(QWidget* view, int space) {
    for (Entry& entry : entries_) {
        // An unchanged space asks for no new layout pass, so callers may set it on every render.
        if (entry.item->widget() == view && entry.spaceAfter != space) {
            entry.spaceAfter = space;
            invalidate();
        }
    }
}

int SignInStepLayout::spaceAfter(const QWidget* view) const {
    for (const Entry& entry : entries_) {
        if (entry.item->widget() == view) {
            return entry.spaceAfter;
        }
    }
    return 0;
}

void SignInStepLayout::addItem(QLayoutItem* item) {
    entries_.push_back({item, 0});
}

QLayoutItem* SignInStepLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? entries_[static_cast<std::size_t>(index)].item : nullptr;
}

// The caller owns the returned item, and later entries move down one index.
QLayoutItem* SignInStepLayout::takeAt(int index) {
    if (index < 0 || index >= count()) {
        return nullptr;
    }
    QLayoutItem* item = entries_[static_cast<std::size_t>(index)].item;
    entries_.erase(entries_.begin() + index);
    return item;
}

// A view of fixed width takes that width, another its hint, and neither exceeds the room given: a
// fixed 320 stays 320 in 360 but becomes 300 in 300.
int SignInStepLayout::itemWidth(const Entry& entry, int width) const {
    const QSize hint = entry.item->sizeHint();
    const QSize maximum = entry.item->maximumSize();
    int w = hint.width();
    if (maximum.width() < QWIDGETSIZE_MAX && entry.item->minimumSize().width() == maximum.width()) {
        w = maximum.width(); // a fixed width
    }
    return std::min(w, width);
}

int SignInStepLayout::itemHeight(const Entry& entry, int width) const {
    if (entry.item->hasHeightForWidth()) {
        return entry.item->heightForWidth(itemWidth(entry, width));
    }
    return entry.item->sizeHint().height();
}

int SignInStepLayout::heightForWidth(int width) const {
    int height = 0;
    int pendingSpace = 0;
    bool any = false;
    for (const Entry& entry : entries_) {
        if (entry.item->isEmpty()) {
            continue;
        }
        // Views 72 and 40 high with space 12 between give 124; the space after the last one is
        // dropped.
        height += (any ? pendingSpace : 0) + itemHeight(entry, width);
        pendingSpace = entry.spaceAfter;
        any = true;
    }
    return height;
}

QSize SignInStepLayout::sizeHint() const {
    int width = 0;
    for (const Entry& entry : entries_) {
        if (!entry.item->isEmpty()) {
            // QWIDGETSIZE_MAX leaves the widths unclamped, so the widest view sets the width.
            width = std::max(width, itemWidth(entry, QWIDGETSIZE_MAX));
        }
    }
    return {width, heightForWidth(width)};
}

void SignInStepLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    int y = rect.top();
    int pendingSpace = 0;
    bool any = false;
    for (const Entry& entry : entries_) {
        if (entry.item->isEmpty()) {
            continue;
        }
        y += any ? pendingSpace : 0;
        const int w = itemWidth(entry, rect.width());
        const int h = itemHeight(entry, rect.width());
        entry.item->setGeometry(QRect(rect.left() + (rect.width() - w) / 2, y, w, h));
        y += h;
        pendingSpace = entry.spaceAfter;
        any = true;
    }
}

} // namespace korvane
