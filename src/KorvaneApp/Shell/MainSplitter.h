#pragma once

#include "Concurrency/Event.h"
#include "Concurrency/Lifetime.h"
#include "KorvaneApp/LibraryScreen/StageWindowChrome.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "UI/CommandRouting.h"

#include <QSplitter>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace korvane {

class AppController;
class ContentView;
class SessionRuntime;
class SidebarView;

// The main phase's content: the sidebar (220 to 320 points, collapsible) beside the screen host
// (at least 600). The divider's place is kept in the defaults under "KorvaneSidebar". As a link
// of the command chain it hands the screen commands to the screen on show, wherever the focus is
// in the window. GUI thread only.
class MainSplitter final : public QSplitter, public CommandResponder, public StageSidebarHost {
public:
    static constexpr int sidebarMinimum = 220;
    static constexpr int sidebarMaximum = 320;
    static constexpr int contentMinimum = 600;
    static constexpr const char* autosaveName = "KorvaneSidebar";

    // The commands of the screens that reach the screen on show.
    static const QStringList& routedScreenActions();

    MainSplitter(std::shared_ptr<AppController> app, std::shared_ptr<SessionRuntime> runtime,
                 ContentView* content, QWidget* parent = nullptr);
    ~MainSplitter() override;

    SidebarView* sidebar() const { return sidebar_; }
    ContentView* content() const { return content_; }

    bool sidebarCollapsed() const;
    void toggleSidebar();
    // A full-window stage (the photo viewer, the video player) folds the sidebar away and puts it
    // back through these.
    bool stageSidebarCollapsed() const override { return sidebarCollapsed(); }
    void setStageSidebarCollapsed(bool collapsed, bool animated) override;
    int sidebarWidth() const;
    // Told of every change of the sidebar's width (0 while collapsed).
    Event<int> onSidebarWidth;

    bool respondsTo(const QString& name) const override;
    bool validate(const Command& command) const override;
    void perform(const Command& command) override;
    CommandResponder* supplementalTarget(const QString& name) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void saveDivider();
    void restoreDivider();
    void tellWidth();

    std::shared_ptr<AppController> app_;
    std::shared_ptr<SessionRuntime> runtime_;
    SidebarView* sidebar_;
    ContentView* content_;
    int lastOpenWidth_ = 260;
    bool restored_ = false;
    std::optional<Observing> chatRequests_;
    Lifetime lifetime_;
};

} // namespace korvane
