#pragma once

#include "Concurrency/Async.h"
#include "UI/DynamicColor.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class QFontMetrics;
class QWidget;

namespace korvane {

struct AlertOptions {
    // As the desktop's own alerts look: informational and warning alerts carry the application's
    // icon (none while it has none), a critical one the warning sign.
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
    // The informative text can be selected with the mouse (a link to copy by hand).
    bool selectableText = false;
};

// The colour of a destructive first button's title, in each appearance: the application names
// its own once, as it does its palette (a plain red until then).
void setAlertDestructiveColor(DynamicColor color);
const DynamicColor& alertDestructiveColor();

// What the one who asks may do to an alert while it is up: word it anew as what it asks about
// changes, or take it down as if a button had been chosen (an alert taken down before it shows
// never shows). Does nothing once the alert is gone. GUI thread only.
class AlertControl {
public:
    void setTexts(const QString& message, const QString& informativeText);
    // The buttons' titles, in the order they were given; missing ones keep theirs.
    void setButtonTitles(const QStringList& titles);
    // Closes the alert; it answers `answer`.
    void dismiss(int answer);
    bool shown() const;

private:
    friend struct AlertControlAccess;
    QPointer<QMessageBox> box_;
    std::vector<QPointer<QAbstractButton>> buttons_;
    std::optional<int> dismissed_;
};

// The width an alert gives its informative text: the text's own on one line, kept between a
// column that never looks squeezed and one that still reads at a glance.
int alertTextColumnWidth(const QString& text, const QFontMetrics& metrics);

// Shows an alert as a sheet of `window` (window-modal) or, without one, application-modal, and
// waits for its answer: the index of the button chosen, or `cancelIndex` for Escape. Never
// spins a nested event loop. The alert's object name is "KorvaneAlert", so tests can find it.
// With a control, the alert follows it while it is up. GUI thread only.
Async<int> runAlert(AlertOptions options, QWidget* window, std::shared_ptr<AlertControl> control = nullptr);

// A one-line text field below an alert's texts, focused when the alert opens with its text
// selected. The field's object name is "KorvaneAlertField".
struct AlertField {
    QString text;
    QString placeholder;
    int minimumWidth = 280;
};
struct AlertFieldAnswer {
    int button = -1;
    QString text; // the field's text when the alert closed
};
// `runAlert` with the field.
Async<AlertFieldAnswer> runFieldAlert(AlertOptions options, AlertField field, QWidget* window);

} // namespace korvane
