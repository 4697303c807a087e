/*
 * Routes Qt's triggered signal, shortcut included, through fire() to the stored closure.
 */
#include "KorvaneApp/Runtime/MenuAction.h"

#include "Concurrency/GuiThread.h"

#include <QKeySequence>

namespace korvane {

MenuAction::MenuAction(const QString& title, const QString& keyEquivalent, std::function<void()> run,
                       QObject* parent)
    : QAction(title, parent)
    , run_(std::move(run)) {
    if (!keyEquivalent.isEmpty()) {
        // For example, "N" gives "Ctrl+N".
        setShortcut(QKeySequence(QStringLiteral("Ctrl+") + keyEquivalent));
    }
    setEnabled(true);
    connect(this, &QAction::triggered, this, [this] { fire(); });
}

void MenuAction::fire() {
    GuiThread::assertIsolated("MenuAction::fire");
    // Calling an empty std::function would throw std::bad_function_call, so an item without a
    // closure does nothing.
    if (run_) {
        run_();
    }
}

} // namespace korvane
