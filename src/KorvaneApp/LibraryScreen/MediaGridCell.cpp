/*
 * Stacks a cell's views over the same area with one visible at a time, and tracks them in guarded
 * pointers so that a deleted view is skipped and later dropped from the list.
 */
#include "KorvaneApp/LibraryScreen/MediaGridCell.h"

#include "KorvaneApp/Widgets/StateMessageView.h"

#include <algorithm>

namespace korvane {

// The old view is deleted first, so the new one must not be the view already in the slot.
void MediaGridCell::replace(QPointer<QWidget>& slot, QWidget* view) {
    delete slot.data();
    slot = view;
    hold(view);
    showOnly(view);
}

void MediaGridCell::showSkeleton() {
    show(skeleton_, [this] { return new SkeletonView(this); });
}

void MediaGridCell::hold(QWidget* view) {
    view->setParent(this);
    std::erase_if(views_, [](const QPointer<QWidget>& held) { return !held; });
    views_.emplace_back(view);
}

void MediaGridCell::showOnly(QWidget* shown) {
    for (const QPointer<QWidget>& view : views_) {
        if (view) {
            view->setVisible(view == shown);
        }
    }
    shown->setGeometry(rect());
}

// Hidden views are resized too, so they already fit when their turn comes.
void MediaGridCell::resizeEvent(QResizeEvent*) {
    for (const QPointer<QWidget>& view : views_) {
        if (view) {
            view->setGeometry(rect());
        }
    }
}

} // namespace korvane
