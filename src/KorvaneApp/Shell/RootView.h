#pragma once

#include "Concurrency/Event.h"
#include "Concurrency/Lifetime.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/Shell/ShellRules.h"
#include "KorvaneApp/Shell/WindowDrop.h"
#include "UI/Animation.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QGraphicsOpacityEffect;

namespace korvane {

class AppController;
class SessionRuntime;
class MainSplitter;

// The main window's content: one child for the phase the run is in (starting, failed, signing in,
// signed in), cross-faded over 0.2 seconds when it changes (at once under reduce motion). Its
// view is the window's drop target, which takes files only in the main phase. GUI thread only.
class RootView final {
public:
    explicit RootView(std::shared_ptr<AppController> app);
    ~RootView();
    RootView(const RootView&) = delete;
    RootView& operator=(const RootView&) = delete;

    // Owned by the window once it is its content.
    WindowDropView* view() const { return view_; }
    const std::optional<RootPhase>& phase() const { return phase_; }
    // The child shown for the phase (the newest, while a cross-fade runs).
    QWidget* child() const { return child_; }
    // The main phase's split view; none in other phases.
    MainSplitter* split() const;

    void syncPhase();
    void toggleSidebar();
    Event<int> onSidebarWidth;

    // The drop actions of the main phase.
    QString dropTitle(const std::shared_ptr<SessionRuntime>& runtime) const;
    void handleDrop(const std::shared_ptr<SessionRuntime>& runtime, const QList<QUrl>& urls);
    void refuseDrop(const QString& text);

    // The sign-in phase's child; the sign-in screen's maker by default.
    std::function<QWidget*(const std::shared_ptr<AppController>&, const std::shared_ptr<SessionRuntime>&)>
        makeSignIn;
    // The main phase's screens; the makers of ScreenFactory.h when empty.
    std::function<QWidget*(SidebarItem)> screenMaker;

private:
    void transition(QWidget* next);
    void finishFade();

    std::shared_ptr<AppController> app_;
    QPointer<WindowDropView> view_;
    std::optional<RootPhase> phase_;
    QPointer<QWidget> child_;
    QPointer<QWidget> fading_;
    KeyedAnimations animations_;
    std::optional<Observing> observing_;
    Lifetime lifetime_;
};

} // namespace korvane
