#pragma once

#include "Concurrency/Event.h"
#include "KorvaneApp/Camera/CameraModel.h"

#include <QWidget>
#include <string>

class QMenu;
class QToolButton;

namespace korvane {

class CameraButton;
class Label;
class SegmentedPicker;

// A small rounded pill with a dot before its text, in the accent colours.
class CameraStatusPill : public QWidget {
public:
    explicit CameraStatusPill(const std::string& text, QWidget* parent = nullptr);
    Label* label() const { return label_; }
    QWidget* dot() const { return dot_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    Label* label_;
    QWidget* dot_;
};

// The strip over the pages of a connected camera: its name and "Connected", the tabs of three
// pages, a menu of the others and "Disconnect". It holds no model: choices go to `onRoute`, and
// the owner tells it the route to show.
class CameraHeaderBar : public QWidget {
public:
    explicit CameraHeaderBar(QWidget* parent = nullptr);

    // Shows the name and selects the route's tab, none for a page of the menu.
    void update(const std::string& name, const CameraRoute& route);
    using QWidget::update; // the repaints stay in reach

    void chooseTab();
    void chooseMenuPage(const std::string& title);

    Label* name() const { return name_; }
    CameraStatusPill* status() const { return status_; }
    SegmentedPicker* segments() const { return segments_; }
    QToolButton* more() const { return more_; }
    QMenu* menu() const { return menu_; }
    CameraButton* disconnect() const { return disconnect_; }

    Event<const CameraRoute&> onRoute;

protected:
    bool event(QEvent* event) override;

private:
    void drawMenuFace();

    Label* name_;
    CameraStatusPill* status_;
    SegmentedPicker* segments_;
    QToolButton* more_;
    QMenu* menu_;
    CameraButton* disconnect_;
};

} // namespace korvane
