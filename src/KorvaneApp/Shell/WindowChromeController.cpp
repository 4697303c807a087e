#include "KorvaneApp/Shell/WindowChromeController.h"

#include "Concurrency/GuiThread.h"
#include "KorvaneApp/Shell/ShellSymbols.h"
#include "UI/SystemColor.h"

#include <QAction>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QPixmap>
#include <QStyle>
#include <QToolBar>
#include <QWidgetAction>
#include <algorithm>

namespace korvane {

namespace {

QIcon symbolIcon(const char* name, QWidget* tintFrom) {
    return shellSymbolIcon(name, SystemColor::secondaryLabel().resolve(tintFrom));
}

} // namespace

WindowChromeController::WindowChromeController(std::function<void()> newChatAction, QObject* parent)
    : QObject(parent)
    , toolbar_(new QToolBar(QStringLiteral("main")))
    , newChatAction_(std::move(newChatAction)) {
    GuiThread::assertIsolated("WindowChromeController");
    toolbar_->setObjectName(QStringLiteral("main"));
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    toolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // No menu to hide or rearrange the items: the toolbar is the same for everybody.
    toolbar_->setContextMenuPolicy(Qt::PreventContextMenu);
    toolbar_->toggleViewAction()->setEnabled(false);
    // The style leaves only its frame and item margin at the ends, which puts a screen's last
    // button against the window's edge.
    const int styleEnd = toolbar_->style()->pixelMetric(QStyle::PM_ToolBarItemMargin, nullptr, toolbar_) +
                         toolbar_->style()->pixelMetric(QStyle::PM_ToolBarFrameWidth, nullptr, toolbar_);
    toolbar_->setContentsMargins(0, 0, std::max(0, trailingMargin - styleEnd), 0);

    toggle_ = toolbar_->addAction(QStringLiteral("Toggle Sidebar"));
    toggle_->setObjectName(QString::fromLatin1(sidebarToggleIdentifier));
    toggle_->setToolTip(QStringLiteral("Toggle Sidebar"));
    connect(toggle_, &QAction::triggered, this, [this] {
        if (toggleSidebar) {
            toggleSidebar();
        }
    });

    newChat_ = toolbar_->addAction(QStringLiteral("New Chat"));
    newChat_->setObjectName(QString::fromLatin1(newChatItemIdentifier));
    newChat_->setToolTip(QStringLiteral("New Chat (Ctrl+N)"));
    connect(newChat_, &QAction::triggered, this, [this] {
        GuiThread::assertIsolated("newChat");
        if (newChatAction_) {
            newChatAction_();
        }
    });

    spacer_ = new QWidget;
    spacer_->setObjectName(QStringLiteral("korvane.sidebarTracking"));
    spacer_->setFixedWidth(0);
    toolbar_->addWidget(spacer_);

    // Title bars hold one line here, so the subtitle stands in the toolbar.
    subtitle_ = new QLabel;
    subtitle_->setObjectName(QStringLiteral("korvane.subtitle"));
    subtitle_->setTextFormat(Qt::PlainText);
    // Clear of the screen's first item after it (a count beside a segmented control).
    subtitle_->setContentsMargins(0, 0, subtitleGap, 0);
    subtitleItem_ = toolbar_->addWidget(subtitle_);
    fixedCount_ = int(toolbar_->actions().size());
    // Tab reaches the toolbar's buttons as it reaches every other control.
    for (QAction* action : {toggle_, newChat_}) {
        if (QWidget* button = toolbar_->widgetForAction(action)) {
            button->setFocusPolicy(Qt::TabFocus);
        }
    }
    tintIcons();
    appearance_ = Appearance::observe([this] { tintIcons(); });
}

void WindowChromeController::tintIcons() {
    if (!toolbar_) {
        return;
    }
    toggle_->setIcon(symbolIcon("sidebar.left", toolbar_));
    newChat_->setIcon(symbolIcon("square.and.pencil", toolbar_));
}

WindowChromeController::~WindowChromeController() {
    // The window owns the toolbar once it holds it.
    if (toolbar_ && !toolbar_->parent()) {
        delete toolbar_.data();
    }
}

void WindowChromeController::setScreen(QWidget* screen) {
    screen_ = screen;
}

std::vector<ToolbarItem*> WindowChromeController::screenItems() const {
    std::vector<ToolbarItem*> out;
    for (const auto& item : screenItems_) {
        if (item) {
            out.push_back(item.data());
        }
    }
    return out;
}

void WindowChromeController::refreshScreenItems() {
    GuiThread::assertIsolated("refreshScreenItems");
    std::vector<ToolbarItem*> items;
    if (auto* chrome = dynamic_cast<ScreenChrome*>(screen_.data())) {
        items = chrome->toolbarItems();
    }

    bool same = items.size() == screenItems_.size();
    for (std::size_t i = 0; same && i < items.size(); ++i) {
        same = screenItems_[i] == items[i];
    }
    if (!same) {
        for (const auto& item : screenItems_) {
            if (item) {
                toolbar_->removeAction(item);
            }
        }
        auto actions = toolbar_->actions();
        for (qsizetype i = actions.size() - 1; i >= fixedCount_; --i) {
            toolbar_->removeAction(actions[i]);
        }
        screenItems_.clear();
        for (ToolbarItem* item : items) {
            screenItems_.emplace_back(item);
            // A way back leads the screen's items, before the subtitle it takes the user from.
            if (item->isNavigational()) {
                toolbar_->insertAction(subtitleItem_, item);
            } else {
                toolbar_->addAction(item);
            }
        }
    }
    if (onChange) {
        onChange();
    }
}

void WindowChromeController::setSidebarWidth(int width) {
    // The fixed buttons take their own room: the spacer makes up the rest of the sidebar's width,
    // so the screen's items start over the screen.
    int buttons = 0;
    for (QAction* action : {toggle_, newChat_}) {
        if (QWidget* widget = toolbar_->widgetForAction(action)) {
            buttons += widget->sizeHint().width() + toolbar_->layout()->spacing();
        }
    }
    spacer_->setFixedWidth(std::max(0, width - buttons - toolbar_->contentsMargins().left()));
}

void WindowChromeController::setSubtitle(const QString& subtitle) {
    subtitle_->setText(subtitle);
}

QString WindowChromeController::subtitle() const {
    return subtitle_->text();
}

} // namespace korvane
