/*
 * Turns key presses, double clicks and context-menu requests on the grid into calls to the owner's
 * events and menu callback. Keys it does not use go on to RecyclingGrid, which also supplies the
 * hit testing, the selection and the item geometry.
 */
#include "KorvaneApp/LibraryScreen/LibraryCollectionView.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

namespace korvane {

LibraryCollectionView::LibraryCollectionView(QWidget* parent)
    : RecyclingGrid(parent) {
    setObjectName("LibraryCollectionView");
}

void LibraryCollectionView::keyPressEvent(QKeyEvent* event) {
    // The keypad modifier is left out of the mask, because Qt sets it for the keypad's Enter,
    // which would otherwise not count as unmodified.
    const auto modifiers =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const int key = event->key();
    if (modifiers == Qt::NoModifier &&
        (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        onOpen();
        event->accept();
        return;
    }
    if (key == Qt::Key_Escape) {
        onEscape();
        event->accept();
        return;
    }
    RecyclingGrid::keyPressEvent(event);
}

void LibraryCollectionView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const int item = itemAtPoint(event->position().toPoint());
    if (item >= 0) {
        onOpenItem(item);
    }
}

void LibraryCollectionView::contextMenuEvent(QContextMenuEvent* event) {
    const bool keyboard = event->reason() == QContextMenuEvent::Keyboard;
    // A request from the keyboard has no item under a pointer, so it takes the last one of the
    // selection; with nothing selected, -1 ends the request below.
    const int item =
        keyboard ? (selectedItems().empty() ? -1 : *selectedItems().rbegin()) : itemAtPoint(event->pos());
    if (item < 0) {
        return;
    }
    // The selection has to change before onContextMenu runs, since the menu is built for the
    // selection. A click inside a larger selection leaves it whole.
    if (!selectedItems().contains(item)) {
        selectItemsByUser({item});
    }
    QMenu* menu = onContextMenu ? onContextMenu() : nullptr;
    if (!menu) {
        return;
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    shownMenu_ = menu;
    // An older menu may be destroyed after a newer one was shown; the comparison keeps it from
    // clearing the newer one's pointer.
    QObject::connect(menu, &QObject::destroyed, this, [this, menu] {
        if (shownMenu_ == menu) {
            shownMenu_ = nullptr;
        }
    });
    // Item rectangles are in content coordinates, so the scroll offset comes off first: a centre
    // at 900 with the grid scrolled by 600 is at 300 in the viewport.
    const QPoint at = keyboard
                          ? viewport()->mapToGlobal(rectOfItem(item).translated(0, -scrollOffset()).center())
                          : event->globalPos();
    menu->popup(at);
}

} // namespace korvane
