#pragma once

#include "Concurrency/Event.h"
#include "UI/RecyclingGrid.h"

#include <functional>

class QMenu;

namespace korvane {

// The recycling grid of the library and videos screens: Space, Return and Enter open the
// selection, a double click opens an item, Escape clears, and a secondary click on an item
// selects it first (unless it is selected) and shows the owner's menu. GUI thread only.
class LibraryCollectionView : public RecyclingGrid {
public:
    explicit LibraryCollectionView(QWidget* parent = nullptr);

    Event<> onOpen;
    Event<int> onOpenItem;
    Event<> onEscape;
    // The menu for the selection (the grid shows and then deletes it); none: no menu.
    std::function<QMenu*()> onContextMenu;
    // The menu shown last, while it is open; tests read its entries.
    QMenu* shownMenu() const { return shownMenu_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QMenu* shownMenu_ = nullptr;
};

} // namespace korvane
