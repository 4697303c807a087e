#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Lifetime.h"
#include "KorvaneApp/AssistantScreen/TobrinChatView.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/Runtime/SidebarChatsModel.h"
#include "KorvaneApp/Widgets/ScreenChrome.h"
#include "UI/CommandRouting.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSplitter;
class QToolButton;

namespace korvane {

class Clock;
class NetworkService;
class TobrinLibraryView;
class TobrinStore;

// What the assistant screen needs of the window and the run around it.
struct TobrinScreenHooks {
    TobrinChatHooks chat;
    std::shared_ptr<NetworkService> network;
    // Paces the library pane's search.
    Clock* clock = nullptr;
    // The application's main window, for alerts asked for while this screen is in none.
    std::function<QWidget*()> mainWindow = []() -> QWidget* { return nullptr; };
};

// The assistant's screen: the chat pane beside the library pane, which starts folded away and is
// shown and hidden by the toolbar's button, Ctrl+I and the chat pane's request. It offers the
// window the chat's title ("Tobrin" for a new chat) and asks the user to confirm the sidebar's
// renames and deletes of saved chats. GUI thread only.
class TobrinScreen final : public QWidget, public ScreenChrome, public CommandResponder {
public:
    static constexpr int chatMinimum = 420;
    static constexpr int libraryMinimum = 280;
    static constexpr int libraryMaximum = 380;
    static constexpr double libraryFraction = 0.28;

    TobrinScreen(std::shared_ptr<TobrinStore> store, TobrinScreenHooks hooks, QWidget* parent = nullptr);
    ~TobrinScreen() override;

    std::vector<ToolbarItem*> toolbarItems() override;
    std::optional<QString> chromeTitle() const override { return shownTitle_; }

    // "toggleInspector:" shows or hides the library pane; "refresh:" loads the chats again.
    bool respondsTo(const QString& name) const override;
    void perform(const Command& command) override;

    void toggleInspector();
    // Starts the store's loads again; nothing while signed out.
    void refresh();

    bool libraryCollapsed() const;
    TobrinChatView* chat() const { return chat_.get(); }
    TobrinLibraryView* library() const { return library_; }
    QSplitter* splitter() const { return split_; }
    QToolButton* libraryButton() const { return libraryButton_; }
    // Alerts shown or waiting for an answer.
    std::size_t pendingTasks() const { return lifetime_.taskCount(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refreshTitle();
    void takeRename();
    void takeDelete();
    using Request = std::optional<SidebarChatsModel::Entry>;
    using Confirm = Async<void> (*)(std::weak_ptr<TobrinStore>, QWidget*, SidebarChatsModel::Entry);
    // Takes the store's request read by `request` (cleared through `clear`) once, and confirms it.
    void takeRequest(const Request& (TobrinStore::*request)() const, void (TobrinStore::*clear)(Request),
                     Confirm confirm);
    QWidget* alertWindow() const;

    std::shared_ptr<TobrinStore> store_;
    TobrinScreenHooks hooks_;
    std::unique_ptr<TobrinChatView> chat_;
    QSplitter* split_;
    TobrinLibraryView* library_;
    QToolButton* libraryButton_ = nullptr;
    std::vector<ToolbarItem*> items_;
    std::optional<QString> shownTitle_;
    int libraryWidth_ = 0;
    std::vector<Observing> observers_;
    Lifetime lifetime_;
};

} // namespace korvane
