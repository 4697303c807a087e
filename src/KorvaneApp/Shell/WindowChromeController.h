#pragma once

#include "Concurrency/Event.h"
#include "KorvaneApp/Widgets/ScreenChrome.h"
#include "UI/Appearance.h"

#include <QObject>
#include <QPointer>
#include <QToolBar>
#include <functional>
#include <vector>

class QAction;
class QLabel;
class QWidget;

namespace korvane {

// The main window's one toolbar, "main": the sidebar toggle, "New Chat", a spacer as wide as the
// sidebar and the subtitle, then the items of the screen on show (a screen's way back before the
// subtitle). Fixed, icons only, never
// customised. GUI thread only.
class WindowChromeController final : public QObject {
public:
    static constexpr const char* newChatItemIdentifier = "korvane.newChat";
    static constexpr const char* sidebarToggleIdentifier = "korvane.toggleSidebar";
    // Between the last of a screen's items and the window's trailing edge.
    static constexpr int trailingMargin = 12;
    // Between the subtitle's text and the item that follows it.
    static constexpr int subtitleGap = 12;

    explicit WindowChromeController(std::function<void()> newChatAction, QObject* parent = nullptr);
    ~WindowChromeController() override;

    QToolBar* toolbar() const { return toolbar_.data(); }
    QAction* newChatItem() const { return newChat_; }
    QAction* sidebarToggleItem() const { return toggle_; }
    QWidget* sidebarSpacer() const { return spacer_; }

    // The screen on show, held weakly; the screen host sets it.
    QWidget* screen() const { return screen_; }
    void setScreen(QWidget* screen);
    // The screen's items now in the toolbar, in order.
    std::vector<ToolbarItem*> screenItems() const;

    // Puts the screen's items after the fixed ones unless they are the very same objects as now,
    // then runs `onChange`.
    void refreshScreenItems();
    // Run after every refresh; the window refreshes its title.
    Event<> onChange;
    // Run by the sidebar toggle.
    std::function<void()> toggleSidebar;

    void setSidebarWidth(int width);
    void setSubtitle(const QString& subtitle);
    QString subtitle() const;

private:
    void tintIcons();

    QPointer<QToolBar> toolbar_;
    QAction* toggle_;
    QAction* newChat_;
    QWidget* spacer_;
    QLabel* subtitle_;
    QAction* subtitleItem_;
    int fixedCount_ = 0;
    std::function<void()> newChatAction_;
    QPointer<QWidget> screen_;
    std::vector<QPointer<ToolbarItem>> screenItems_;
    Appearance::Observation appearance_;
};

} // namespace korvane
