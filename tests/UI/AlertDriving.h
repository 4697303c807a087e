#pragma once

#include "Concurrency/TestLoop.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QWidget>

namespace korvane::testing {

// The awaited alert shown as a sheet of the window, once it is up; none after `limit`
// milliseconds.
inline QMessageBox* openAlert(TestLoop& loop, QWidget& window, int limit = 2000) {
    QMessageBox* found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            loop.runUntilIdle();
            found = window.findChild<QMessageBox*>(QStringLiteral("KorvaneAlert"));
            return found && found->isVisible();
        },
        limit);
    return found && found->isVisible() ? found : nullptr;
}

inline QAbstractButton* alertButton(QMessageBox* box, const QString& title) {
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == title) {
            return button;
        }
    }
    return nullptr;
}

} // namespace korvane::testing
