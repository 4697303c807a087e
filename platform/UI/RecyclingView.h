#pragma once

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QString>
#include <map>
#include <vector>

namespace korvane {

// What the recycling grid and table share: a scroll area that scrolls only vertically, over
// content whose top is 0, with the cells it made for the elements in view (`RecycledCells`), and
// an element per item or row for assistive technology whether or not it has a live cell
// (`RecyclingElementAccessible`, `RecyclingViewAccessible`). GUI thread only.
class RecyclingView : public QAbstractScrollArea {
public:
    int scrollOffset() const;
    void scrollToOffset(int y);
    // The part of the content in view, in content coordinates.
    QRect visibleRect() const;

    // What assistive technology asks of the elements: how many there are, where one is (in
    // content coordinates) and whether it is selected.
    virtual int accessibleElementCount() const = 0;
    virtual QRect accessibleElementRect(int element) const = 0;
    virtual bool accessibleElementSelected(int element) const = 0;

protected:
    // No frame, no horizontal scroll bar, nothing painted under the content; `scrollStep` is the
    // points an arrow of the scroll bar moves.
    RecyclingView(QWidget* parent, const QString& objectName, int scrollStep);

    // The scroll bar's range for content this high, a page the height of the viewport.
    void updateScrollRange(int contentHeight);

    // Has assistive technology see every `View` (and its subclasses) through `Accessible`, made
    // from the view; installed once for the type.
    template <class View, class Accessible> static void installAccessibility() {
        static const bool installed = [] {
            QAccessible::installFactory([](const QString&, QObject* object) -> QAccessibleInterface* {
                // The views add no meta-object of their own, so they are told apart by type.
                auto* view = dynamic_cast<View*>(object);
                return view ? new Accessible(view) : nullptr;
            });
            return true;
        }();
        (void)installed;
    }
};

// The cells a recycling view made, each with its reuse kind, and those out of view waiting per
// kind, the last given back first, to be used again. A cell deleted by anyone else is forgotten.
class RecycledCells {
public:
    explicit RecycledCells(QWidget* viewport)
        : viewport_(viewport) {}
    ~RecycledCells() { deleteAll(); }
    RecycledCells(const RecycledCells&) = delete;
    RecycledCells& operator=(const RecycledCells&) = delete;

    // A waiting cell of the kind, or else the one `make()` makes, parented to the viewport (none
    // when it makes none).
    template <class Make> QWidget* take(const QString& kind, Make make) {
        auto& waiting = waiting_[kind];
        if (!waiting.empty()) {
            QWidget* cell = waiting.back();
            waiting.pop_back();
            return cell;
        }
        QWidget* cell = make();
        if (cell) {
            adopt(cell, kind);
        }
        return cell;
    }
    // The cell waits for the next element of its kind; it stays as it is (shown or hidden).
    void giveBack(QWidget* cell);
    // The cells of the kind waiting, in the order they were given back.
    const std::vector<QWidget*>& waiting(const QString& kind) { return waiting_[kind]; }
    // Every cell made, deleted: a view does this first as it goes, before the maps that track its
    // cells, which the widget base would otherwise outlive.
    void deleteAll();

private:
    void adopt(QWidget* cell, const QString& kind);

    struct Made {
        QString kind;
        QMetaObject::Connection destroyed;
    };

    QWidget* viewport_;
    std::map<const QWidget*, Made> made_;
    std::map<QString, std::vector<QWidget*>> waiting_;
};

// One element of a recycling view as assistive technology sees it, whether or not it has a live
// cell: its place, and its state as far as the view keeps it. A view's element adds its role,
// texts and whatever more it offers.
class RecyclingElementAccessible : public QAccessibleInterface {
public:
    RecyclingElementAccessible(RecyclingView* view, int element)
        : view_(view)
        , element_(element) {}

    bool isValid() const override { return view_ && element_ < view_->accessibleElementCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    // Invalid once the element is gone; otherwise selectable, selected as the view says, and
    // invisible and off screen while out of view.
    QAccessible::State state() const override;

    int element() const { return element_; }

protected:
    RecyclingView* view() const { return view_; }

private:
    QPointer<RecyclingView> view_;
    int element_;
};

// A recycling view as assistive technology sees it: elements made when first asked for, which
// keep their identity (a screen reader holds on to them) until the view's interface goes.
class RecyclingViewAccessible : public QAccessibleWidget {
public:
    RecyclingViewAccessible(RecyclingView* view, QAccessible::Role role)
        : QAccessibleWidget(view, role) {}
    ~RecyclingViewAccessible() override;

    int childCount() const override { return view()->accessibleElementCount(); }
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

protected:
    RecyclingView* view() const { return static_cast<RecyclingView*>(widget()); }
    // A new element's interface; the view's accessible registers it and deletes it when it goes.
    virtual QAccessibleInterface* makeElement(int index) const = 0;

private:
    mutable std::map<int, QAccessible::Id> elements_;
};

} // namespace korvane
