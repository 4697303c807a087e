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
};

class Accessibility {
public:
    static void setTraits(QWidget* widget, AccessibilityTraits traits);
    static const AccessibilityTraits* traits(const QWidget* widget);
    static void setElement(QWidget* widget, bool element);
    static bool isElement(const QWidget* widget);
};

} // namespace korvane
