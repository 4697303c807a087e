#include "KorvaneApp/Widgets/OpenLink.h"

#include "Concurrency/GuiThread.h"
#include "Concurrency/Lifetime.h"
#include "Concurrency/Task.h"
#include "Desktop/WebBrowser.h"
#include "UI/Alerts.h"

#include <QApplication>
#include <QClipboard>
#include <QPointer>
#include <QUrl>
#include <QWidget>

namespace korvane {

namespace {

LinkOpener& opener() {
    static LinkOpener current;
    return current;
}

// A link from outside (an assistant's reply) may be of any length; the sheet shows its ends and
// the copy takes it whole. It is shown as a person reads it, its escapes decoded ("Belém Tower",
// not "Bel%C3%A9m%20Tower"); the copy is the link as it was given.
QString shownLink(const std::string& url) {
    constexpr qsizetype longest = 300;
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    const QString link = parsed.isValid() ? parsed.toDisplayString() : QString::fromStdString(url);
    if (link.size() <= longest) {
        return link;
    }
    return link.left(longest / 2) + QStringLiteral("\u2026") + link.right(longest / 2);
}

} // namespace

void setLinkOpener(LinkOpener replacement) {
    opener() = std::move(replacement);
}

void openLink(const std::string& url, std::function<void(bool opened)> answer) {
    GuiThread::assertIsolated("openLink");
    if (opener()) {
        opener()(url, std::move(answer));
        return;
    }
    Desktop::openWebPage(url, std::move(answer));
}

void openLink(const std::string& url, QWidget* from) {
    QPointer<QWidget> asked = from;
    openLink(url, [url, asked](bool opened) {
        if (!opened) {
            tellLinkNotOpened(url, asked.data());
        }
    });
}

void tellLinkNotOpened(const std::string& url, QWidget* from) {
    QPointer<QWidget> window = from ? from->window() : QApplication::activeWindow();
    // The alerts are the run's own: whichever screen asked may close while one shows.
    static auto* alerts = new Lifetime();
    alerts->spawn([url, window]() -> Async<void> {
        AlertOptions options;
        options.message = QStringLiteral("Couldn\u2019t open your browser");
        options.informativeText =
            QStringLiteral("Copy this link into a browser to open it:\n") + shownLink(url);
        options.buttons = {QStringLiteral("Copy Link"), QStringLiteral("OK")};
        options.cancelIndex = 1;
        options.selectableText = true;
        if (co_await runAlert(std::move(options), window.data()) == 0) {
            QApplication::clipboard()->setText(QString::fromStdString(url));
        }
    });
}

} // namespace korvane
