#pragma once

#include "Concurrency/Event.h"
#include "Concurrency/Lifetime.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/Shell/ShellRules.h"
#include "KorvaneUploadText/UploadNotifications.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
#include <QMenu>
class QScrollArea;

namespace korvane {

class AccountRowView;
class AppController;
class SessionRuntime;
class SidebarCell;
class SidebarChatsModel;
class SidebarOutline;

// The main window's sidebar: the chat search, the outline of screens and chats, and the
// account row. It mirrors the application's selection and open chat into the outline, turns
// clicks into navigation, keeps the Upload and Camera rows' badges live and opens the account menu
// above the account row. GUI thread only.
class SidebarView final : public QWidget {
public:
    SidebarView(std::shared_ptr<AppController> app, std::shared_ptr<SessionRuntime> runtime,
                QWidget* parent = nullptr);
    ~SidebarView() override;

    SidebarOutline* outline() const { return outline_; }
    QLineEdit* search() const { return search_; }
    AccountRowView* account() const { return account_; }
    const UploadPresenter::SidebarBadge& uploadBadge() const { return uploadBadge_; }
    // An accent dot labelled "Camera connected" while a camera is connected, else none.
    const UploadPresenter::SidebarBadge& cameraBadge() const { return cameraBadge_; }
    const std::vector<SidebarNode>& chatRows() const { return chatRows_; }
    // The account menu while it is up.
    QMenu* accountMenu() const { return menu_; }

    // The cell of an item's row.
    SidebarCell* itemCell(SidebarItem item) const;

    void syncSelection();
    void reloadChats();
    void showAccountMenu();
    void openProfile();
    void openStorage();
    void signOut();
    void renameChat(const std::string& id);
    void deleteChat(const std::string& id);
    // The row's context menu, empty for anything but a chat that exists.
    QMenu* makeContextMenu(const SidebarNode& node);

    // Told when the row of the screen on show is clicked again; the split sends the screen back
    // to its start from there (an open journey closes).
    Event<SidebarItem> onItemReselected;

    // The clock and calendar the date headers are counted in.
    std::function<std::chrono::system_clock::time_point()> now;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUpSearch();
    void setUpScroll();
    void layOutColumn();
    void connectOutline();
    void hookSearchShortcut();
    void observeState();
    void rebuildChatRows();
    void reloadOutline();
    void selectionChanged();
    void updateRowStates();
    void refreshUploadBadge();
    void refreshCameraBadge();
    QWidget* makeCell(const SidebarNode& node);

    std::shared_ptr<AppController> app_;
    std::shared_ptr<SessionRuntime> runtime_;
    std::shared_ptr<SidebarChatsModel> chats_;
    SidebarOutline* outline_;
    QScrollArea* scroll_;
    QLineEdit* search_;
    AccountRowView* account_;
    QPointer<QMenu> menu_;
    UploadPresenter::SidebarBadge uploadBadge_;
    UploadPresenter::SidebarBadge cameraBadge_;
    bool updatingSelection_ = false;
    std::vector<SidebarNode> chatRows_;
    std::string filter_;
    Lifetime lifetime_;
};

} // namespace korvane
