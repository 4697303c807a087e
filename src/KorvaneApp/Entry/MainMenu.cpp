/*
 * Builds the main window's menu bar from short literal rows, one action for each row, in the order
 * they appear on screen. buildMainMenu creates the bar and passes each row to a MenuBuilder, which
 * turns it into a title, shortcut, icon and target. A row marked toApp is bound to the responder;
 * the others get no target here and find their receiver through command routing.
 */
#include "KorvaneApp/Entry/MainMenu.h"

#include "KorvaneApp/Runtime/SidebarItem.h"
#include "KorvaneApp/Shell/ShellSymbols.h"
#include "KorvaneUploadText/UploadShortcuts.h"
#include "UI/CommandRouting.h"

#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <string>

namespace korvane {

namespace {

// The length comes from the view, whose characters need not end in a null.
QString text(std::string_view words) {
    return QString::fromUtf8(words.data(), static_cast<qsizetype>(words.size()));
}

// A name with no drawing gives a null icon, so the item shows its text alone.
QIcon symbol(std::string_view name) {
    // The sidebar's own drawings where the symbol set has none of the name.
    std::optional<Image> image = shellSymbol(name, 16);
    if (!image) {
        return {};
    }
    return QIcon(QPixmap::fromImage(image->render(2)));
}

// One menu row, filled by position, so a new field belongs at the end. keys and image may be empty
// but not null, since add reads their first character. Rows whose title is a string view leave
// title empty and use the add overload that takes one.
struct Item {
    const char* title;
    const char* command;
    // In QKeySequence's portable form ("Ctrl+Shift+O"); empty for none.
    const char* keys = "";
    const char* image = "";
    bool toApp = false;
};

class MenuBuilder {
public:
    MenuBuilder(QMenuBar* bar, CommandResponder* responder)
        : bar_(bar)
        , responder_(responder) {}

    QMenu* menu(const QString& title) {
        QMenu* menu = bar_->addMenu(title);
        menu->setObjectName(title);
        validateCommandsOnShow(menu);
        return menu;
    }

    CommandAction* add(QMenu* menu, const Item& item) {
        return add(menu, QString::fromUtf8(item.title), item);
    }

    // The title passed in is used and item.title goes unread. The action is returned so that the
    // caller can set what a row cannot hold, as the Go menu does with its represented object.
    CommandAction* add(QMenu* menu, const QString& title, const Item& item) {
        auto* action = new CommandAction(title, QString::fromLatin1(item.command), menu);
        if (*item.keys) {
            action->setShortcut(QKeySequence(QString::fromLatin1(item.keys), QKeySequence::PortableText));
        }
        if (*item.image) {
            action->setIcon(symbol(item.image));
        }
        if (item.toApp) {
            action->setTarget(responder_);
        }
        menu->addAction(action);
        return action;
    }

private:
    QMenuBar* bar_;
    CommandResponder* responder_;
};

} // namespace

// Without a parent the returned bar belongs to the caller.
QMenuBar* buildMainMenu(CommandResponder* responder, QWidget* parent) {
    namespace Titles = UploadPresenter::MenuTitles;
    auto* bar = new QMenuBar(parent);
    bar->setObjectName(QStringLiteral("KorvaneMainMenu"));
    MenuBuilder build(bar, responder);

    // This desktop's applications have no menu of their own name: quitting ends File, the
    // settings end Edit, and About and updates sit under Help.
    QMenu* file = build.menu(QStringLiteral("File"));
    build.add(file, {"New Chat", "newChat:", "Ctrl+N", "square.and.pencil"});
    build.add(file, {"Ask Tobrin About Selection", "askTobrin:", "Ctrl+J", "sparkles"});
    build.add(file, {"Search Chats\u2026", "searchChats:", "Ctrl+K", "magnifyingglass"});
    file->addSeparator();
    build.add(file, text(Titles::addFiles), {"", "addFiles:", "Ctrl+O", "doc.badge.plus"});
    build.add(file, text(Titles::addFolder), {"", "addFolder:", "Ctrl+Shift+O", "folder.badge.plus"});
    file->addSeparator();
    build.add(file, {"Close Window", "performClose:", "Ctrl+W"});
    file->addSeparator();
    build.add(file, {"Quit Korvane", "terminate:", "Ctrl+Q"});

    QMenu* edit = build.menu(QStringLiteral("Edit"));
    build.add(edit, {"Undo", "undo:", "Ctrl+Z"});
    build.add(edit, {"Redo", "redo:", "Ctrl+Shift+Z"});
    edit->addSeparator();
    build.add(edit, {"Cut", "cut:", "Ctrl+X"});
    build.add(edit, {"Copy", "copy:", "Ctrl+C"});
    build.add(edit, {"Paste", "paste:", "Ctrl+V"});
    build.add(edit, {"Select All", "selectAll:", "Ctrl+A"});
    edit->addSeparator();
    build.add(edit, {"Find", "focusSearch:", "Ctrl+F"});
    edit->addSeparator();
    build.add(edit, {"Settings\u2026", "showSettings:", "Ctrl+,", "", true});

    QMenu* view = build.menu(QStringLiteral("View"));
    // The keys the desktops' own applications use: F9 folds a sidebar, F11 fills the screen.
    build.add(view, {"Show Sidebar", "toggleSidebar:", "F9"});
    build.add(view, {"Show Info", "toggleInspector:", "Ctrl+I", "info.circle"});
    build.add(view, {"Refresh", "refresh:", "Ctrl+R"});
    view->addSeparator();
    build.add(view, {"Enter Full Screen", "toggleFullScreen:", "F11"});

    QMenu* go = build.menu(QStringLiteral("Go"));
    static constexpr const char* goImages[] = {
        "sparkles",           "photo.on.rectangle", "book.closed", "film",
        "mappin.and.ellipse", "arrow.up.circle",    "folder",      "camera"};
    // Counts only the entries kept, so skipping profile leaves no gap in the shortcuts or images.
    // goImages is indexed by it and must hold an image for each kept entry, in the order of
    // sidebarItemAllCases. The first kept entry has position 0 and gets Ctrl+1 with sparkles; the
    // second gets Ctrl+2 with photo.on.rectangle.
    int position = 0;
    for (SidebarItem item : sidebarItemAllCases) {
        if (item == SidebarItem::profile) {
            continue;
        }
        // The shortcut needs a single digit key, so this numbering reaches no further than
        // position 8, Ctrl+9.
        const std::string keys = "Ctrl+" + std::to_string(position + 1);
        CommandAction* action = build.add(go, text(title(item)), {"", "goTo:", "", goImages[position], true});
        action->setShortcut(QKeySequence(QString::fromStdString(keys), QKeySequence::PortableText));
        // Every Go row sends the same goTo: command; this raw value tells the responder which
        // entry was chosen.
        action->setRepresentedObject(text(rawValue(item)));
        ++position;
    }

    QMenu* upload = build.menu(text(Titles::menu));
    build.add(upload, text(Titles::start), {"", "startUpload:", "Ctrl+U"});
    build.add(upload, text(Titles::pause), {"", "pauseOrResume:", "Ctrl+Alt+P"});
    build.add(upload, text(Titles::retry), {"", "retryFailed:", "Ctrl+Alt+R"});
    upload->addSeparator();
    build.add(upload, text(Titles::clearHistory), {"", "clearHistory:"});

    QMenu* window = build.menu(QStringLiteral("Window"));
    build.add(window, {"Minimize", "performMiniaturize:", "Ctrl+M"});
    build.add(window, {"Maximize", "performZoom:"});

    QMenu* help = build.menu(QStringLiteral("Help"));
    build.add(help, {"Korvane Help", "openHelp:", "F1", "", true});
    build.add(help, {"Show Logs in Files", "revealLogs:", "", "", true});
    help->addSeparator();
    build.add(help, {"Check for Updates\u2026", "checkForUpdates:", "", "", true});
    help->addSeparator();
    // Not marked toApp, so unlike the other Help rows it goes along the chain from the focus.
    build.add(help, {"About Korvane", "orderFrontStandardAboutPanel:"});
    return bar;
}

} // namespace korvane
