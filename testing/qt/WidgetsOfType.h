#pragma once

#include <QObject>
#include <QString>
#include <QWidget>
#include <vector>

namespace korvane::testing {

// The widgets of type T under `root` (named `name` when given), in tree order. Many of the
// application's widget classes have no meta-objects of their own, so Qt's typed search
// (`findChild<T*>`) cannot tell them from their base classes: ask for those here.
template <class T> std::vector<T*> viewsOf(const QObject* root, const QString& name = {}) {
    std::vector<T*> out;
    for (QWidget* widget : root->findChildren<QWidget*>(name)) {
        if (auto* view = dynamic_cast<T*>(widget)) {
            out.push_back(view);
        }
    }
    return out;
}
template <class T> T* viewOf(const QObject* root, const QString& name = {}) {
    const std::vector<T*> all = viewsOf<T>(root, name);
    return all.empty() ? nullptr : all.front();
}

} // namespace korvane::testing
