#include "UI/Accessibility.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QWidget>

namespace korvane {

namespace {

QHash<const QWidget*, AccessibilityTraits>& table() {
    static QHash<const QWidget*, AccessibilityTraits> t;
    return t;
}

// QAccessibleWidget is its own action interface; presses go through it.
class TraitsInterface : public QAccessibleWidget {
public:
    TraitsInterface(QWidget* w, QAccessible::Role role)
        : QAccessibleWidget(w, role) {}

    const AccessibilityTraits* traits() const { return Accessibility::traits(widget()); }

    QAccessible::Role role() const override {
        const auto* t = traits();
        if (t && !t->element) {
            return QAccessible::NoRole;
        }
        return t && t->role ? *t->role : QAccessibleWidget::role();
    }

    QString text(QAccessible::Text kind) const override {
        const auto* t = traits();
        if (kind == QAccessible::Name && t && t->label) {
            std::string label = t->label();
            if (!label.empty()) {
                return QString::fromStdString(label);
            }
        }
        if (kind == QAccessible::Help && t && t->help) {
            return QString::fromStdString(t->help());
        }
        if (kind == QAccessible::Value && t && t->value) {
            auto v = t->value();
            return v ? QString::number(*v) : QString();
        }
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (const auto* t = traits()) {
            if (!t->element) {
                s.invisible = true;
            }
            if (t->enabled) {
                s.disabled = !t->enabled();
            }
            if (t->checked) {
                s.checkable = true;
                s.checked = t->checked();
            }
        }
        return s;
    }

    QStringList actionNames() const override {
        const auto* t = traits();
        if (!t || (!t->press && !t->showMenu)) {
            return QAccessibleWidget::actionNames();
        }
        QStringList names;
        if (t->press) {
            names.append(pressAction());
        }
        if (t->showMenu) {
            names.append(showMenuAction());
        }
        return names;
    }

    void doAction(const QString& name) override {
        const auto* t = traits();
        // The handlers may change the traits while they run: each runs from a copy.
        if (name == pressAction() && t && t->press) {
            auto press = t->press;
            press();
            return;
        }
        if (name == showMenuAction() && t && t->showMenu) {
            auto showMenu = t->showMenu;
            showMenu();
            return;
        }
        QAccessibleWidget::doAction(name);
    }
};

QAccessibleInterface* factory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || !table().contains(widget)) {
        return nullptr;
    }
    return new TraitsInterface(widget, QAccessible::Client);
}

void installFactory() {
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(factory);
    }
}

} // namespace

void Accessibility::setTraits(QWidget* widget, AccessibilityTraits traits) {
    installFactory();
    bool fresh = !table().contains(widget);
    table().insert(widget, std::move(traits));
    if (fresh) {
        QObject::connect(widget, &QObject::destroyed, [widget] { table().remove(widget); });
    }
}

const AccessibilityTraits* Accessibility::traits(const QWidget* widget) {
    auto it = table().constFind(widget);
    return it == table().constEnd() ? nullptr : &it.value();
}

void Accessibility::setElement(QWidget* widget, bool element) {
    AccessibilityTraits t = traits(widget) ? *traits(widget) : AccessibilityTraits{};
    t.element = element;
    setTraits(widget, std::move(t));
}

namespace {
std::function<void(QAccessibleEvent&)>& eventSink() {
    static std::function<void(QAccessibleEvent&)> sink;
    return sink;
}
} // namespace

bool Accessibility::reporting() {
    return eventSink() || QAccessible::isActive();
}

void Accessibility::report(QAccessibleEvent& event) {
    if (eventSink()) {
        eventSink()(event);
    } else {
        QAccessible::updateAccessibility(&event);
    }
}

void Accessibility::setEventSink(std::function<void(QAccessibleEvent&)> sink) {
    eventSink() = std::move(sink);
}

} // namespace korvane
