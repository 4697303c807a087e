#include "KorvaneApp/Shell/ContentView.h"

#include "Concurrency/GuiThread.h"
#include "KorvaneApp/App/AppController.h"
#include "KorvaneApp/Shell/MainWindowController.h"
#include "KorvaneApp/Shell/ScreenFactory.h"
#include "KorvaneApp/Shell/WindowChromeController.h"

#include <QPointer>
#include <QStackedLayout>

namespace korvane {

ContentView::ContentView(std::shared_ptr<AppController> app, std::shared_ptr<SessionRuntime> runtime,
                         ScreenMaker maker, QWidget* parent)
    : QWidget(parent)
    , app_(std::move(app))
    , runtime_(std::move(runtime))
    , stack_(new QStackedLayout(this))
    , maker_(std::move(maker)) {
    GuiThread::assertIsolated("ContentView");
    setObjectName(QStringLiteral("KorvaneContent"));
    stack_->setContentsMargins(0, 0, 0, 0);
    if (!maker_) {
        maker_ = [app = app_.get(), runtime = runtime_.get()](SidebarItem item) -> QWidget* {
            return makeScreen(item, app->shared_from_this(), runtime->shared_from_this());
        };
    }
    observing_.emplace([this] {
        const SidebarItem selection = app_->selection();
        if (!shown_ || *shown_ != selection) {
            show(selection);
        }
    });
}

ContentView::~ContentView() {
    observing_.reset();
}

QWidget* ContentView::currentScreen() const {
    return shown_ ? screen(*shown_) : nullptr;
}

QWidget* ContentView::screen(SidebarItem item) const {
    auto found = screens_.find(item);
    return found == screens_.end() ? nullptr : found->second.data();
}

void ContentView::show(SidebarItem item) {
    GuiThread::assertIsolated("ContentView::show");
    shown_ = item;
    QWidget* screen = make(item);
    stack_->setCurrentWidget(screen);
    bindChrome();
    if (isVisible()) {
        screen->setFocus();
    }
}

QWidget* ContentView::make(SidebarItem item) {
    GuiThread::assertIsolated("ContentView::make");
    QWidget* screen = this->screen(item);
    if (!screen) {
        screen = maker_(item);
        screens_[item] = screen;
        stack_->addWidget(screen);
    }
    return screen;
}

void ContentView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The first screen was shown before the host was in a window: bind the toolbar now, and give
    // that screen the keyboard, as a screen shown in a window gets it. Otherwise a window that was
    // active before the main phase came in holds no focus at all, and the screen's commands
    // (Ctrl+U among them) reach no one until the user clicks into the window.
    bindChrome();
    QWidget* screen = currentScreen();
    QWidget* phase = parentWidget() ? parentWidget() : this;
    QWidget* held = window()->focusWidget();
    if (screen && (!held || !(held == phase || phase->isAncestorOf(held)))) {
        screen->setFocus();
    }
}

void ContentView::bindChrome() {
    auto* controller = MainWindowController::of(this);
    QWidget* screen = currentScreen();
    if (!controller || !screen) {
        return;
    }
    // Only the screen on show may change the toolbar and the title.
    chromeWatch_.emplace();
    if (auto* chrome = dynamic_cast<ScreenChrome*>(screen)) {
        QPointer<QWidget> shown(screen);
        QPointer<ContentView> self(this);
        chrome->onChromeChange.subscribe(*chromeWatch_, [self, shown] {
            auto* controller = self ? MainWindowController::of(self) : nullptr;
            if (controller && shown && controller->chrome().screen() == shown) {
                controller->chrome().refreshScreenItems();
            }
        });
    }
    controller->chrome().setScreen(screen);
    controller->chrome().refreshScreenItems();
}

} // namespace korvane
