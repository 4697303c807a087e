#include "KorvaneApp/Runtime/MenuAction.h"

#include "Concurrency/MainActor.h"

#include <QKeySequence>

namespace korvane {

MenuAction::MenuAction(const QString& title, const QString& keyEquivalent, std::function<void()> run,
                       QObject* parent)
    : QAction(title, parent)
    , run_(std::move(run)) {
    if (!keyEquivalent.isEmpty()) {
        setShortcut(QKeySequence(QStringLiteral("Ctrl+") + keyEquivalent));
    }
    setEnabled(true);
    connect(this, &QAction::triggered, this, [this] { fire(); });
}

void MenuAction::fire() {
    MainActor::assertIsolated("MenuAction::fire");
    if (run_) {
        run_();
    }
}

} // namespace korvane
