/*
 * Keeps the scroll position in the vertical scroll bar alone, so content coordinates become
 * viewport ones by subtracting its value. Cells are adopted once, then pass between a view and the
 * waiting lists until deleted here or elsewhere. Accessible elements are registered on first
 * request and found again through their stored ids.
 */
#include "UI/RecyclingView.h"

#include <QScrollBar>
#include <algorithm>

namespace korvane {

RecyclingView::RecyclingView(QWidget* parent, const QString& objectName, int scrollStep)
    : QAbstractScrollArea(parent) {
    setObjectName(objectName);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(scrollStep);
}

int RecyclingView::scrollOffset() const {
    return verticalScrollBar()->value();
}

// Qt caps the value at the bar's maximum, so after content grows the range must be updated before
// scrolling into the new part.
void RecyclingView::scrollToOffset(int y) {
    verticalScrollBar()->setValue(std::max(0, y));
}

QRect RecyclingView::visibleRect() const {
    return QRect(0, scrollOffset(), viewport()->width(), viewport()->height());
}

void RecyclingView::updateScrollRange(int contentHeight) {
    auto* bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    // Content of 1000 in a viewport of 300 gives 0 to 700; content of 200 gives 0 to 0, never a
    // negative maximum.
    bar->setRange(0, std::max(0, contentHeight - viewport()->height()));
}

void RecycledCells::adopt(QWidget* cell, const QString& kind) {
    cell->setParent(viewport_);
    // By the time this signal arrives the widget part is already destroyed, so the pointer serves
    // only as a key to drop from both containers.
    auto destroyed = QObject::connect(cell, &QObject::destroyed, viewport_, [this, cell] {
        const auto found = made_.find(cell);
        if (found == made_.end()) {
            return;
        }
        auto& waiting = waiting_[found->second.kind];
        waiting.erase(std::remove(waiting.begin(), waiting.end(), cell), waiting.end());
        made_.erase(found);
    });
    made_[cell] = Made{kind, destroyed};
}

void RecycledCells::giveBack(QWidget* cell) {
    if (const auto found = made_.find(cell); found != made_.end()) {
        waiting_[found->second.kind].push_back(cell);
    }
}

void RecycledCells::deleteAll() {
    // Emptying the members and disconnecting before each delete keeps the destroyed handler from
    // running and changing the maps during the loop.
    auto made = std::move(made_);
    made_.clear();
    waiting_.clear();
    for (auto& [cell, what] : made) {
        QObject::disconnect(what.destroyed);
        delete cell;
    }
}

QRect RecyclingElementAccessible::rect() const {
    if (!isValid()) {
        return {};
    }
    // An element at content y 500 with the view scrolled to 450 lies at viewport y 50, then is
    // mapped to the screen.
    const auto rect = view_->accessibleElementRect(element_).translated(0, -view_->scrollOffset());
    return QRect(view_->viewport()->mapToGlobal(rect.topLeft()), rect.size());
}

QAccessible::State RecyclingElementAccessible::state() const {
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    state.selectable = true;
    state.selected = view_->accessibleElementSelected(element_);
    state.invisible = !view_->visibleRect().intersects(view_->accessibleElementRect(element_));
    state.offscreen = state.invisible;
    return state;
}

RecyclingViewAccessible::~RecyclingViewAccessible() {
    for (const auto& [index, id] : elements_) {
        QAccessible::deleteAccessibleInterface(id);
    }
}

QAccessibleInterface* RecyclingViewAccessible::child(int index) const {
    if (index < 0 || index >= childCount()) {
        return nullptr;
    }
    if (const auto found = elements_.find(index); found != elements_.end()) {
        // Going through the id returns the same interface on each request; a second registration
        // would give the element a new identity.
        return QAccessible::accessibleInterface(found->second);
    }
    auto* element = makeElement(index);
    elements_[index] = QAccessible::registerAccessibleInterface(element);
    return element;
}

int RecyclingViewAccessible::indexOfChild(const QAccessibleInterface* child) const {
    // Searches only elements already made and creates none.
    for (const auto& [index, id] : elements_) {
        if (QAccessible::accessibleInterface(id) == child) {
            return index;
        }
    }
    return -1;
}

} // namespace korvane
