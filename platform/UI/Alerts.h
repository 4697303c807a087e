#pragma once

#include "Concurrency/Async.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace korvane {

struct AlertOptions {
    enum class Style { informational, warning, critical };
    Style style = Style::warning;
    QString message;
    QString informativeText;
    // In order, the first on the right as the default; at least one ("OK" when empty).
    QStringList buttons;
    // The first button performs something that cannot be undone: it is drawn as such and Return
    // does not choose it.
    bool firstIsDestructive = false;
    // The answer Escape or closing the alert gives: the index of a button, or -1.
    int cancelIndex = -1;
    // Return chooses the cancel button (with a destructive first choice, where it otherwise
    // chooses nothing).
    bool returnChoosesCancel = false;
};

// Shows an alert as a sheet of `window` (window-modal) or, without one, application-modal, and
// waits for its answer: the index of the button chosen, or `cancelIndex` for Escape. Never
// spins a nested event loop. The alert's object name is "KorvaneAlert", so tests can find it.
// Main actor only.
Async<int> runAlert(AlertOptions options, QWidget* window);

} // namespace korvane
