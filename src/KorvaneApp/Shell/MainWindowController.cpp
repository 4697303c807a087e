#include "KorvaneApp/Shell/MainWindowController.h"

#include "Concurrency/GuiThread.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/App/AppController.h"
#include "KorvaneApp/Shell/ContentView.h"
#include "KorvaneApp/Shell/MainSplitter.h"
#include "KorvaneApp/Shell/RootView.h"
#include "KorvaneApp/Shell/ShellRules.h"
#include "KorvaneApp/Shell/SidebarView.h"
#include "KorvaneApp/Shell/WindowChromeController.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/FocusRing.h"
#include "KorvaneApp/Widgets/KeptWindowFrame.h"
#include "KorvaneApp/Widgets/WindowFit.h"
#include "UI/Alerts.h"
#include "UI/Appearance.h"
#include "UI/CommandRouting.h"
#include "UI/SystemColor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QToolBar>

namespace korvane {

namespace {

constexpr const char* controllerProperty = "korvaneMainWindowController";

// The stock widgets of the window (the toolbar, the search field, the menus) in the window's
// own appearance, which the desktop's palette does not follow.
QPalette windowPalette(const QWidget* window) {
    const bool dark = Brand::isDark(Appearance::effective(window));
    QPalette palette = QApplication::palette();
    const QColor text = SystemColor::label().resolve(window);
    const QColor secondary = SystemColor::secondaryLabel().resolve(window);
    const QColor sidebar = dark ? QColor(0x1c, 0x1c, 0x1e) : QColor(0xf0, 0xf0, 0xf0);
    const QColor field = dark ? QColor(0x2a, 0x2a, 0x2c) : QColor(0xff, 0xff, 0xff);
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, sidebar);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Base, field);
        palette.setColor(group, QPalette::AlternateBase, sidebar);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::Button, field);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::PlaceholderText, secondary);
        palette.setColor(group, QPalette::Highlight, Brand::accent().resolve(window));
        palette.setColor(group, QPalette::HighlightedText, Brand::onAccent().resolve(window));
    }
    return palette;
}

} // namespace

// Closing hides: the uploads go on and the window comes back as it was.
class MainWindowController::Window final : public QMainWindow, public CommandResponder {
public:
    // The split view, while the window shows one.
    std::function<MainSplitter*()> split;
    QPointer<QWidget> toolbar;

    bool respondsTo(const QString&) const override { return false; }
    void perform(const Command&) override {}
    // The sidebar's toggle and the screen's commands reach them wherever the focus is, also with
    // none at all (a window just shown, or come back from its start screen).
    CommandResponder* supplementalTarget(const QString& name) override {
        MainSplitter* shown = split ? split() : nullptr;
        if (!shown) {
            return nullptr;
        }
        if (name == u"toggleSidebar:") {
            return shown;
        }
        return shown->supplementalTarget(name);
    }

protected:
    // Tab walks the window as it reads: the toolbar, then the sidebar, then the screen.
    bool focusNextPrevChild(bool next) override {
        std::vector<QWidget*> regions{toolbar.data()};
        if (MainSplitter* shown = split ? split() : nullptr) {
            regions.push_back(shown->sidebar());
            regions.push_back(shown->content());
        } else {
            regions.push_back(centralWidget());
        }
        return moveFocusInReadingOrder(*this, regions, next);
    }
    bool event(QEvent* event) override {
        if (Appearance::affects(event)) {
            setPalette(windowPalette(this));
        }
        return QMainWindow::event(event);
    }
    void closeEvent(QCloseEvent* event) override {
        GuiThread::assertIsolated("windowShouldClose");
        event->ignore();
        hide();
    }
};

MainWindowController::MainWindowController(std::shared_ptr<AppController> app)
    : app_(std::move(app)) {
    GuiThread::assertIsolated("MainWindowController");
    chrome_ = std::make_unique<WindowChromeController>([weak = std::weak_ptr(app_)] {
        if (auto app = weak.lock()) {
            app->openChat(std::nullopt);
        }
    });

    auto* window = new Window;
    window->split = [this]() -> MainSplitter* { return root_ ? root_->split() : nullptr; };
    window_ = window;
    window->setObjectName(QString::fromLatin1(autosaveName));
    window->setProperty(controllerProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    window->setWindowTitle(QStringLiteral("Korvane"));
    window->setMinimumSize(minimumSize);
    window->resize(preferredSize);
    window->setPalette(windowPalette(window));
    frame_ = new KeptWindowFrame(window, autosaveName);
    restoreFrame();
    // The frame the window manager draws is known only once the window is up; the window is
    // fitted again then, and whenever its screen's usable area changes.
    new WindowFitWatch(window, [this] { keepOnScreen(); });

    root_ = std::make_unique<RootView>(app_);
    window->setCentralWidget(root_->view());
    window->addToolBar(Qt::TopToolBarArea, chrome_->toolbar());
    window->toolbar = chrome_->toolbar();
    FocusRing::install();
    chrome_->toggleSidebar = [this] { root_->toggleSidebar(); };
    root_->onSidebarWidth.subscribe(lifetime_, [this](int width) { chrome_->setSidebarWidth(width); });

    chrome_->onChange.subscribe(lifetime_, [this] { refreshTitle(); });
    lifetime_.own(std::make_unique<Observing>([this] { refreshTitle(); }));
    lifetime_.own(std::make_unique<Observing>([this] { presentNextNotice(); }));
}

MainWindowController::~MainWindowController() {
    // The window goes first, while everything it shows is still there; nothing of this
    // controller follows it as it goes.
    lifetime_.end();
    delete window_.data();
}

MainWindowController* MainWindowController::of(const QWidget* widget) {
    if (!widget) {
        return nullptr;
    }
    const QWidget* top = widget->window();
    if (!top) {
        return nullptr;
    }
    return dynamic_cast<MainWindowController*>(top->property(controllerProperty).value<QObject*>());
}

void MainWindowController::showWindow() {
    if (!window_) {
        return;
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void MainWindowController::refreshTitle() {
    GuiThread::assertIsolated("refreshTitle");
    if (!window_) {
        return;
    }
    const auto& startup = app_->startup();
    WindowTitleInput input;
    input.ready = startup.kind == AppController::Startup::Kind::ready && startup.runtime;
    if (input.ready) {
        input.signedIn = startup.runtime->auth()->status() == SignInService::Status::authenticated;
        input.environmentName = startup.runtime->configuration().environmentName;
    }
    input.selection = app_->selection();
    if (auto* chrome = dynamic_cast<ScreenChrome*>(chrome_->screen())) {
        input.screenTitle = chrome->chromeTitle();
        input.screenSubtitle = chrome->chromeSubtitle();
    }
    const WindowTitleState state = windowTitleState(input);
    window_->setWindowTitle(desktopWindowName(state.title));
    chrome_->setSubtitle(state.subtitle);
    chrome_->toolbar()->setVisible(state.toolbarVisible);
}

void MainWindowController::presentNextNotice() {
    GuiThread::assertIsolated("presentNextNotice");
    const auto& notices = app_->errors().notices();
    if (notices.empty()) {
        return;
    }
    const ErrorCenter::Notice notice = notices.front();
    if (presentedError_ == notice.id) {
        return;
    }
    if (!window_) {
        return;
    }
    presentedError_ = notice.id;
    if (!window_->isVisible()) {
        showWindow();
    }
    AlertOptions options;
    options.style = AlertOptions::Style::warning;
    options.message = noticeAlertMessage(notice.scope);
    options.informativeText = noticeAlertText(notice);
    options.buttons = {QStringLiteral("OK")};
    options.cancelIndex = 0;
    lifetime_.spawn([this, options, id = notice.id, window = window_]() -> Async<void> {
        co_await runAlert(options, window.data());
        app_->errors().dismiss(id);
    });
}

void MainWindowController::restoreFrame() {
    // A kept frame is the place and size the user left the window at, perhaps on a larger
    // screen or at a smaller text scale: it is held to the screen it falls on.
    const std::optional<QRect> saved = frame_->saved();
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QRect available = saved || !primary ? WindowFit::availableArea(saved ? saved->center() : QPoint())
                                              : primary->availableGeometry();
    const WindowFit::Result fitted =
        WindowFit::fit(saved ? saved->size().expandedTo(minimumSize) : preferredSize,
                       saved ? std::optional(saved->topLeft()) : std::nullopt, minimumSize, available,
                       WindowFit::frameMargins(*window_));
    window_->setMinimumSize(fitted.minimum);
    window_->setGeometry(fitted.geometry);
}

void MainWindowController::keepOnScreen() {
    if (!window_ || window_->isMaximized() || window_->isFullScreen()) {
        return;
    }
    const WindowFit::Result fitted =
        WindowFit::fit(window_->size(), window_->geometry().topLeft(), minimumSize,
                       WindowFit::availableArea(*window_), WindowFit::frameMargins(*window_));
    if (window_->minimumSize() != fitted.minimum) {
        window_->setMinimumSize(fitted.minimum);
    }
    if (window_->geometry() != fitted.geometry) {
        window_->setGeometry(fitted.geometry);
    }
}

} // namespace korvane
