/*
 * Builds a menu that copies links or opens a single one in the browser, and pops it up above a
 * widget. popUpShareMenu creates the menu and has fillShareMenu add the entries, whose handlers
 * hold their own copies of the links and callbacks and so outlast the caller's arguments. The
 * check in opensInBrowser decides whether the open entry exists at all.
 */
#include "KorvaneApp/Widgets/ShareMenu.h"

#include "KorvaneApp/Widgets/OpenLink.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QUrl>
#include <QWidget>

namespace korvane {

bool opensInBrowser(const std::string& text) {
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https";
}

std::string copiedLinksText(std::size_t count) {
    return count == 1 ? std::string("Link copied") : "Copied " + std::to_string(count) + " links";
}

void fillShareMenu(QMenu* menu, const std::vector<std::string>& links,
                   std::function<void(const std::string&)> openURL, std::function<void(std::size_t)> copied) {
    menu->clear();
    if (links.empty()) {
        return;
    }
    QStringList lines;
    for (const std::string& link : links) {
        lines << QString::fromStdString(link);
    }
    const QString text = lines.join(u'\n');
    QAction* copy =
        menu->addAction(links.size() == 1 ? QStringLiteral("Copy Link") : QStringLiteral("Copy Links"));
    // The menu is the connection's context, so clearing or deleting it later leaves no handler
    // behind.
    QObject::connect(copy, &QAction::triggered, menu,
                     [text, count = links.size(), copied = std::move(copied)] {
                         if (auto* clipboard = QGuiApplication::clipboard()) {
                             clipboard->setText(text);
                             if (copied) {
                                 copied(count);
                             }
                         }
                     });
    if (links.size() != 1 || !opensInBrowser(links.front())) {
        return;
    }
    QAction* open = menu->addAction(QStringLiteral("Open in Browser"));
    QObject::connect(open, &QAction::triggered, menu,
                     [menu, link = links.front(), openURL = std::move(openURL)] {
                         if (openURL) {
                             openURL(link);
                         } else {
                             openLink(link, menu->parentWidget());
                         }
                     });
}

QMenu* popUpShareMenu(const std::vector<std::string>& links, QWidget* anchor,
                      std::function<void(const std::string&)> openURL,
                      std::function<void(std::size_t)> copied) {
    if (links.empty() || !anchor) {
        return nullptr;
    }
    auto* menu = new QMenu(anchor);
    // The menu deletes itself on closing, so callers must not use the returned pointer after that.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    fillShareMenu(menu, links, std::move(openURL), std::move(copied));
    // Measured after filling, since the entries determine the height. A menu 60 high starts 66
    // above the anchor's top edge.
    const int height = menu->sizeHint().height();
    menu->popup(anchor->mapToGlobal(QPoint(0, -(height + 6))));
    return menu;
}

} // namespace korvane
