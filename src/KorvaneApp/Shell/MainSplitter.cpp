#include "KorvaneApp/Shell/MainSplitter.h"

#include "Concurrency/GuiThread.h"
#include "Defaults/PreferenceStore.h"
#include "KorvaneApp/App/AppController.h"
#include "KorvaneApp/Assistant/TobrinStore.h"
#include "KorvaneApp/Shell/ContentView.h"
#include "KorvaneApp/Shell/SidebarView.h"

#include <QAction>
#include <QResizeEvent>
#include <algorithm>

namespace korvane {

const QStringList& MainSplitter::routedScreenActions() {
    static const QStringList actions{QStringLiteral("addFiles:"),    QStringLiteral("addFolder:"),
                                     QStringLiteral("startUpload:"), QStringLiteral("pauseOrResume:"),
                                     QStringLiteral("retryFailed:"), QStringLiteral("clearHistory:"),
                                     QStringLiteral("focusSearch:"), QStringLiteral("refresh:"),
                                     QStringLiteral("askTobrin:"),   QStringLiteral("toggleInspector:")};
    return actions;
}

MainSplitter::MainSplitter(std::shared_ptr<AppController> app, std::shared_ptr<SessionRuntime> runtime,
                           ContentView* content, QWidget* parent)
    : QSplitter(Qt::Horizontal, parent)
    , app_(std::move(app))
    , runtime_(std::move(runtime))
    , sidebar_(new SidebarView(app_, runtime_))
    , content_(content) {
    GuiThread::assertIsolated("MainSplitter");
    setObjectName(QStringLiteral("KorvaneSplit"));
    setHandleWidth(1);
    setChildrenCollapsible(false);
    sidebar_->setMinimumWidth(sidebarMinimum);
    sidebar_->setMaximumWidth(sidebarMaximum);
    content_->setMinimumWidth(contentMinimum);
    addWidget(sidebar_);
    addWidget(content_);
    setCollapsible(0, true);
    setCollapsible(1, false);
    setStretchFactor(0, 0);
    setStretchFactor(1, 1);
    connect(this, &QSplitter::splitterMoved, this, [this] {
        saveDivider();
        tellWidth();
    });
    CommandRouting::attach(this, this);
    // The row of the screen on show clicked again takes the screen back to its start, where the
    // screen has somewhere to go back from (an open journey); elsewhere it changes nothing.
    sidebar_->onItemReselected.subscribe(lifetime_, [this](SidebarItem item) {
        if (content_->shown() != item) {
            return;
        }
        auto* screen = dynamic_cast<CommandResponder*>(content_->currentScreen());
        const Command back{QStringLiteral("goBack:"), {}, sidebar_};
        if (screen && screen->respondsTo(back.name) && screen->validate(back)) {
            screen->perform(back);
        }
    });
    // The assistant's store fills the sidebar's chats from the start; the assistant screen asks
    // for the confirmations of the sidebar's renames and deletes. A rename or delete asked for
    // from the sidebar before that screen was ever shown makes it, hidden, so that it answers.
    if (std::shared_ptr<TobrinStore> store = app_->tobrinStore()) {
        chatRequests_.emplace([this, weakStore = std::weak_ptr<TobrinStore>(store)] {
            const std::shared_ptr<TobrinStore> store = weakStore.lock();
            if (!store) {
                return;
            }
            const bool asked = store->renameRequest().has_value() || store->deleteRequest().has_value();
            if (asked && !content_->screen(SidebarItem::tobrin)) {
                QMetaObject::invokeMethod(
                    this, [this] { content_->make(SidebarItem::tobrin); }, Qt::QueuedConnection);
            }
        });
    }
}

MainSplitter::~MainSplitter() {
    chatRequests_.reset();
    CommandRouting::detach(this);
}

bool MainSplitter::sidebarCollapsed() const {
    return sidebar_->isHidden() || sizes().value(0) == 0;
}

int MainSplitter::sidebarWidth() const {
    return sidebarCollapsed() ? 0 : sizes().value(0);
}

void MainSplitter::setStageSidebarCollapsed(bool collapsed, bool /*animated*/) {
    // The sidebar folds at once, as the toggle does.
    if (collapsed != sidebarCollapsed()) {
        toggleSidebar();
    }
}

void MainSplitter::toggleSidebar() {
    if (sidebarCollapsed()) {
        sidebar_->show();
        const int total = sizes().value(0) + sizes().value(1);
        setSizes({lastOpenWidth_, std::max(0, total - lastOpenWidth_)});
    } else {
        lastOpenWidth_ = sizes().value(0);
        // Folded away whole: the screen takes the room.
        sidebar_->hide();
    }
    saveDivider();
    tellWidth();
}

void MainSplitter::resizeEvent(QResizeEvent* event) {
    QSplitter::resizeEvent(event);
    if (!restored_ && event->size().width() > 0) {
        restored_ = true;
        restoreDivider();
    }
    tellWidth();
}

void MainSplitter::saveDivider() {
    const int width = sidebarWidth();
    if (width > 0) {
        lastOpenWidth_ = width;
    }
    try {
        PreferenceStore(PreferenceStore::standardSuite).setString(autosaveName, std::to_string(width));
    } catch (const std::exception&) {
        // The divider's place is a convenience: an unwritable defaults folder keeps today's.
    }
}

void MainSplitter::restoreDivider() {
    int wanted = 260;
    try {
        if (auto saved = PreferenceStore(PreferenceStore::standardSuite).stringValue(autosaveName)) {
            const int value = std::stoi(*saved);
            wanted = value == 0 ? 0 : std::clamp(value, sidebarMinimum, sidebarMaximum);
        }
    } catch (const std::exception&) {
    }
    const int total = std::max(width() - handleWidth(), 0);
    if (wanted == 0) {
        sidebar_->hide();
        return;
    }
    lastOpenWidth_ = wanted;
    setSizes({wanted, std::max(0, total - wanted)});
}

void MainSplitter::tellWidth() {
    if (onSidebarWidth) {
        onSidebarWidth(sidebarWidth());
    }
}

bool MainSplitter::respondsTo(const QString& name) const {
    return name == u"toggleSidebar:";
}

bool MainSplitter::validate(const Command& command) const {
    // The item names what choosing it will do, asked each time its menu opens.
    if (auto* action = qobject_cast<QAction*>(command.sender)) {
        action->setText(sidebarCollapsed() ? QStringLiteral("Show Sidebar") : QStringLiteral("Hide Sidebar"));
    }
    return true;
}

void MainSplitter::perform(const Command& command) {
    if (command.name == u"toggleSidebar:") {
        toggleSidebar();
    }
}

CommandResponder* MainSplitter::supplementalTarget(const QString& name) {
    if (!routedScreenActions().contains(name)) {
        return nullptr;
    }
    auto* screen = dynamic_cast<CommandResponder*>(content_->currentScreen());
    if (!screen || !screen->respondsTo(name)) {
        return nullptr;
    }
    return screen;
}

} // namespace korvane
