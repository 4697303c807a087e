#pragma once

#include "Concurrency/Event.h"

#include <QString>
#include <QWidgetAction>
#include <optional>
#include <utility>
#include <vector>

namespace korvane {

// One item a screen puts in the main window's toolbar: its identifier and the control shown
// (a button, a picker, a label). The screen owns it and answers with the same object for as long
// as the item does not change; the toolbar shows the control while the screen is current.
class ToolbarItem : public QWidgetAction {
public:
    ToolbarItem(QString identifier, QWidget* control, QObject* owner)
        : QWidgetAction(owner)
        , identifier_(std::move(identifier)) {
        setDefaultWidget(control);
    }

    const QString& identifier() const { return identifier_; }
    // A way back, such as to a list from one of its items: it leads the screen's items and stands
    // before the window's subtitle.
    bool isNavigational() const { return navigational_; }
    void setNavigational(bool navigational) { navigational_ = navigational; }

private:
    QString identifier_;
    bool navigational_ = false;
};

// What a screen offers the main window: its toolbar items after the fixed ones, and the window's
// title and subtitle while it is shown. Screens are widgets that also implement this. GUI thread
// only.
class ScreenChrome {
public:
    virtual ~ScreenChrome() = default;

    virtual std::vector<ToolbarItem*> toolbarItems() { return {}; }
    // None: the sidebar item's own title.
    virtual std::optional<QString> chromeTitle() const { return std::nullopt; }
    virtual std::optional<QString> chromeSubtitle() const { return std::nullopt; }

    // Told when the screen's items, title or subtitle changed; the window follows the screen on
    // show.
    Event<> onChromeChange;
    void chromeChanged() const { onChromeChange(); }
};

} // namespace korvane
