#pragma once

#include <QAccessible>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace korvane {

// What a widget tells assistive technology, beyond what Qt's own widgets report: whether it
// is an element at all (decorations and views whose container describes them are not), its
// role, its value and what an accessibility press does. Widgets register once; Qt asks for
// the interface lazily.
struct AccessibilityTraits {
    bool element = true;
    std::optional<QAccessible::Role> role;
    std::function<std::string()> label;        // empty answer: Qt's own name
    std::function<std::optional<int>()> value; // none: no value
    std::function<bool()> enabled;             // none: the widget's own enabled state
    std::function<bool()> checked;             // none: not checkable
    std::function<bool()> press;               // none: no press action; returns success
    std::function<std::string()> help;         // empty answer or none: no help
    std::function<bool()> showMenu;            // none: no show-menu action; returns success
};

class Accessibility {
public:
    static void setTraits(QWidget* widget, AccessibilityTraits traits);
    static const AccessibilityTraits* traits(const QWidget* widget);
    static void setElement(QWidget* widget, bool element);

    // Whether changes are worth reporting: a client listens, or a sink takes them.
    static bool reporting();
    // Tells clients of a change (focus, selection, a table's rows). Events go to the sink when
    // one is set (tests read them there; the offscreen platform has no clients), else to Qt.
    static void report(QAccessibleEvent& event);
    static void setEventSink(std::function<void(QAccessibleEvent&)> sink);
};

} // namespace korvane
