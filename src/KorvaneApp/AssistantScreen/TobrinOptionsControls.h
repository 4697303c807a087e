#pragma once

#include "Concurrency/Event.h"
#include "Concurrency/Lifetime.h"
#include "UI/Animation.h"
#include "UI/DynamicColor.h"
#include "UI/HoverTracker.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QScrollArea>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QHBoxLayout;

namespace korvane {

class ImageView;
class Label;
class SpinnerView;
class TobrinTagView;

// The pressable base of the options card's controls. It paints its own fill (hover and press
// tints, the fill when on) and, only when focus came from the keyboard, a 2-pt accent ring that
// follows its corners. Disabled, it is drawn at 45 %, shows no tint and no hand cursor, and Tab
// and the arrow keys pass it by. Return, Space and keypad Enter press it once; Down and Up move
// to the next and previous control.
class TobrinOptionControl : public QAbstractButton {
public:
    explicit TobrinOptionControl(double cornerRadius, QWidget* parent = nullptr);
    ~TobrinOptionControl() override;

    Event<> onPress;

    bool isOn() const { return isOn_; }
    void setOn(bool on) { isOn_ = on; }
    const DynamicColor& onFill() const { return onFill_; }
    void setOnFill(DynamicColor fill) { onFill_ = std::move(fill); }
    bool isHovering() const { return hovering_; }
    bool ringShown() const { return ringShown_; }
    double cornerRadius() const { return cornerRadius_; }

    // Called by the owner after it changed `isOn`; the base redraws.
    virtual void refreshState();
    // Sets `isOn` and refreshes the look when that changed.
    void showOn(bool on);

    // Focus as from the keyboard: the ring shows once the control has the focus.
    void takeKeyboardFocus();

    // What the control draws in its appearance now.
    QColor fillColor() const;
    double borderWidth() const { return ringShown_ ? 2 : 0; }
    double alphaValue() const { return isEnabled() ? 1.0 : 0.45; }

protected:
    // What assistive technology is told: the role, the label, whether `isOn` is its checked
    // state, and a press that does what a click does while enabled.
    void describe(QAccessible::Role role, std::function<std::string()> label, bool checkable);

    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void followEnabled();

    bool isOn_ = false;
    DynamicColor onFill_;
    bool hovering_ = false;
    bool ringShown_ = false;
    bool keyboardFocusPending_ = false;
    double cornerRadius_;
    HoverTracker hover_;
};

class TobrinSwitchView;

// One row of the options card: a command (with a chevron when it leads on), an on/off setting
// with a switch, one of a set, or an independent choice, the last two ticked when on.
class TobrinOptionRow : public TobrinOptionControl {
public:
    struct Kind {
        enum class Case { action, toggle, radio, check };
        Case kind = Case::action;
        bool chevron = false; // action only
        static Kind action(bool chevron) { return {Case::action, chevron}; }
        static Kind toggle() { return {Case::toggle, false}; }
        static Kind radio() { return {Case::radio, false}; }
        static Kind check() { return {Case::check, false}; }
        bool operator==(const Kind&) const = default;
    };
    // A title in two runs, the command in the mono accent face and the name beside it.
    struct CommandTitle {
        std::string command;
        std::string name;
    };

    TobrinOptionRow(Kind kind, std::optional<std::string> symbol, const std::string& title,
                    std::optional<std::string> subtitle = std::nullopt,
                    std::optional<std::string> badge = std::nullopt, QWidget* parent = nullptr);
    ~TobrinOptionRow() override;

    // Shows the title as a command and a name; the plain title stays the accessibility label.
    void setCommandTitle(const CommandTitle& title);

    void refreshState() override;

    const Kind& kind() const { return kind_; }
    const std::string& title() const { return title_; }
    std::string accessibilityLabel() const;
    Label* titleLabel() const { return titleLabel_; }
    ImageView* icon() const { return icon_; }
    TobrinSwitchView* toggle() const { return toggle_; }
    TobrinTagView* badge() const { return badge_; }
    // Whether the leading icon shows the tick.
    bool showsCheckmark() const { return showsCheckmark_; }

private:
    Kind kind_;
    std::optional<std::string> symbol_;
    std::string title_;
    std::optional<std::string> badgeText_;
    QHBoxLayout* row_;
    QHBoxLayout* titleLine_;
    ImageView* icon_;
    Label* titleLabel_;
    Label* nameLabel_ = nullptr;
    TobrinSwitchView* toggle_ = nullptr;
    TobrinTagView* badge_ = nullptr;
    bool showsCheckmark_ = false;
};

// The switch of a toggle row: a 30 × 18 track with a knob that slides between its ends.
class TobrinSwitchView : public QWidget {
public:
    explicit TobrinSwitchView(QWidget* parent = nullptr);
    ~TobrinSwitchView() override;

    bool isOn() const { return isOn_; }
    void setOn(bool on) { isOn_ = on; }
    // Moves the knob to its end for the state, sliding over 0.15 s unless told not to, motion is
    // reduced or the switch is not in a window.
    void placeKnob(bool animated);
    // The knob's x as the model has it, and as drawn now (while sliding, in between).
    double knobX() const { return isOn_ ? 14 : 2; }
    double shownKnobX() const;
    bool isSliding() const;

    QColor trackColor() const;
    QColor knobColor() const;
    double knobShadowOpacity() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool isOn_ = false;
    double placedX_ = 2;
    KeyedAnimations animations_;
};

class TobrinSegment;

// The row of segments that picks one of a few values; stepping never wraps around.
class TobrinSegmentedTrack : public QWidget {
public:
    explicit TobrinSegmentedTrack(QWidget* parent = nullptr);
    ~TobrinSegmentedTrack() override;

    Event<std::size_t> onSelect;

    void setSegments(const std::vector<std::string>& titles);
    // Selects the segment `step` places from `from` and moves the focus with it; nothing for a
    // segment not in the track, a disabled one, or a step past either end.
    void step(TobrinSegment* from, int step);
    const std::vector<TobrinSegment*>& pills() const { return pills_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* stack_;
    std::vector<TobrinSegment*> pills_;
    // The subscriptions to the segments shown now; ended when they are replaced.
    std::unique_ptr<Lifetime> pillsLifetime_;
};

// One segment of a track: a pill filled when selected; Left and Right step the selection.
class TobrinSegment : public TobrinOptionControl {
public:
    TobrinSegment(const std::string& title, double height, QWidget* parent = nullptr);

    Event<int> onStep;

    void refreshState() override;
    Label* label() const { return label_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    Label* label_;
};

// The effort row: the gauge, its word and the track at the trailing end.
class TobrinEffortRow : public QWidget {
public:
    explicit TobrinEffortRow(QWidget* parent = nullptr);
    TobrinSegmentedTrack* track() const { return track_; }

private:
    TobrinSegmentedTrack* track_;
};

// A section's header: its title in upper case and, when given, a small outlined key hint at the
// trailing edge.
class TobrinOptionsHeader : public QWidget {
public:
    TobrinOptionsHeader(const std::string& title, std::optional<std::string> keyHint,
                        QWidget* parent = nullptr);
    Label* titleLabel() const { return title_; }
    Label* keyHintLabel() const { return hint_; }

private:
    Label* title_;
    Label* hint_ = nullptr;
};

// The line shown in place of an empty list, with a spinner while it loads.
class TobrinOptionsNote : public QWidget {
public:
    explicit TobrinOptionsNote(QWidget* parent = nullptr);
    SpinnerView* spinner() const { return spinner_; }
    Label* label() const { return label_; }

private:
    SpinnerView* spinner_;
    Label* label_;
};

// A one-point line.
class TobrinHairline : public QWidget {
public:
    explicit TobrinHairline(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The line between sections, 11 pt tall with its margins.
class TobrinOptionsDivider : public QWidget {
public:
    explicit TobrinOptionsDivider(QWidget* parent = nullptr);
    TobrinHairline* line() const { return line_; }

private:
    TobrinHairline* line_;
};

// A scrolling list whose bottom 22 pt fade out while more of it lies below; the top never fades.
class TobrinFadingScrollView : public QScrollArea {
public:
    explicit TobrinFadingScrollView(QWidget* parent = nullptr);
    ~TobrinFadingScrollView() override;

    // Whether the bottom edge fades now.
    bool fades() const;
    void updateFade();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Fade;
    Fade* fade_;
};

} // namespace korvane
