#pragma once

#include "Concurrency/Event.h"
#include "Concurrency/Lifetime.h"
#include "UI/Font.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAbstractButton;
class QMenu;

namespace korvane {

class Label;
class ImageView;
class StateMessageView;

// The four fonts of the journey screens: brand faces, the system's of the same size and weight
// where the brand's are missing.
struct JourneyFont {
    static const Font& heading(); // semibold 15
    static const Font& label();   // medium 13
    static const Font& caption(); // regular 12
    static const Font& body();    // regular 13
};

// The clickable base of journey cards and tiles. A click (released inside), Space, Return,
// Enter and an accessibility press tell `onPress`; without a subscriber the view takes no focus
// and a press does nothing. Controls inside it get their own clicks; labels and pictures inside
// never take them. Subclasses restyle in `updateAppearance`.
class JourneyPressableView : public QWidget {
public:
    explicit JourneyPressableView(QWidget* parent = nullptr);

    Event<> onPress;
    std::function<QMenu*()> contextMenu;
    double focusRadius = 8;

    bool hovering() const { return hovering_; }
    bool pressed() const { return pressed_; }
    // Whether the view takes keyboard focus now (it has a press to run).
    bool acceptsFocus() const { return static_cast<bool>(onPress); }
    // An accessibility press: true when there was a press to run.
    bool accessibilityPress();
    // What a reused view's subscriptions for its current content live in: each call ends the
    // ones of the content before.
    Lifetime& rebind();

protected:
    virtual void updateAppearance() {}
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Children that are not controls pass their clicks to the view.
    void childEvent(QChildEvent* event) override;

private:
    void setHovering(bool on);
    void setPressed(bool on);
    bool hovering_ = false;
    bool pressed_ = false;
    std::unique_ptr<Lifetime> binding_;
};

// The busy indicator of the journey page and sheets: a small endless bar.
QWidget* makeJourneySpinner(QWidget* parent = nullptr);

// The dark badge over a video's thumbnail: a play glyph and the duration.
class JourneyDurationBadge : public QWidget {
public:
    explicit JourneyDurationBadge(QWidget* parent = nullptr);
    Label* label() const { return label_; }
    void setText(const std::string& text);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ImageView* glyph_;
    Label* label_;
};

// Hosts one state message and rebuilds it only when what it shows changes.
class JourneyMessageView : public QWidget {
public:
    explicit JourneyMessageView(QWidget* parent = nullptr);
    // The button is made (by `makeButton`, titled `buttonTitle`) only when the message changes.
    void show(const std::string& symbol, const std::string& title, const std::string& message,
              const std::string& buttonTitle = {}, const std::function<QAbstractButton*()>& makeButton = {});
    StateMessageView* current() const { return current_; }
    const std::vector<std::string>& shown() const { return shown_; }

private:
    StateMessageView* current_ = nullptr;
    std::vector<std::string> shown_;
};

} // namespace korvane
