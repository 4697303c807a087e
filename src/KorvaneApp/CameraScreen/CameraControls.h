#pragma once

#include "Concurrency/Event.h"
#include "Concurrency/Lifetime.h"
#include "KorvaneApp/Camera/CameraSettingsTypes.h"
#include "KorvaneApp/Widgets/ChipPopUpButton.h"
#include "KorvaneApp/Widgets/PillButton.h"
#include "UI/Image.h"

#include <QPushButton>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class Label;
class SwitchButton;

// The tooltip of a setting the camera holds fixed in its current mode.
std::string cameraFixedSettingTip(const std::string& title);
// The text of one camera value: a text unchanged, a number as the camera's number text, null as
// "—".
std::string cameraValueText(const CameraValue& value);

// A hold lasts exactly as long as the mouse button is down, unless something ends it first; each
// hold ends once. The click that ends a hold is not a click.
class CameraHold {
public:
    enum class Ending { mouseUp, windowDeactivated, applicationDeactivated, hidden, movedOut, released };

    bool holds = true; // false: mouse presses are plain clicks

    bool holding() const { return holding_; }
    bool tracking() const { return tracking_; }
    // How the last hold ended.
    std::optional<Ending> ending() const { return ending_; }

    // True when the press begins a hold.
    bool press(bool enabled);
    // The mouse went up; true when that ended the hold.
    bool mouseUp();
    // True when this ended the hold.
    bool end(Ending why);
    // Whether an action that was sent is a click: never during a hold.
    bool clicks() const { return !holding_; }

private:
    bool holding_ = false;
    bool tracking_ = false;
    std::optional<Ending> ending_;
};

// The raw values a pop-up lists: the values, then the current one when it is not among them.
std::vector<std::string> cameraPopUpList(const std::vector<std::string>& values, const std::string& current);

// What the stepper shows of a ranged setting, and what its buttons ask for.
struct CameraStepperView {
    std::string text;
    bool fixed = true; // value, min or max absent: no buttons, the fixed tooltip on the value
    bool minusEnabled = false;
    bool plusEnabled = false;
    std::optional<std::string> tip;
    std::string accessibilityLabel;

    static CameraStepperView of(const CameraRangeSetting& setting, bool busy, const std::string& title,
                                const std::function<std::string(std::int64_t)>& format);
    bool operator==(const CameraStepperView&) const = default;
};
// The value a step down or up requests, held to the range and to 64 bits; none for a setting
// without value, min or max.
std::optional<std::int64_t> cameraStepDown(const CameraRangeSetting& setting, std::int64_t defaultStep);
std::optional<std::int64_t> cameraStepUp(const CameraRangeSetting& setting, std::int64_t defaultStep);

// The share of a meter's bar that is filled: 0 below 0 and for not a number, 1 above 1.
double cameraMeterFraction(double fraction);

// The camera pages' push button: a regular capsule whose press tells `onPress`, to which a page
// subscribes its handlers in its lifetime.
class CameraButton : public PillButton {
public:
    CameraButton(const std::string& title, std::optional<std::string> symbol, Tone tone,
                 QWidget* parent = nullptr);
    // A destructive button's action cannot be undone.
    bool isDestructiveAction() const { return tone() == Tone::destructive; }

    Event<> onPress;
};

// An on/off pill among the page's buttons: the plain pill when off, the accent fill when on.
// Setting `isOn` from the camera's state does not call back.
class CameraToggleButton : public PillButton {
public:
    CameraToggleButton(const std::string& title, const std::optional<std::string>& symbol,
                       QWidget* parent = nullptr);

    bool isOn() const { return isChecked(); }
    void setOn(bool on);

    // The user turned it on or off.
    Event<bool> onChange;

protected:
    void nextCheckState() override;
};

// A press-and-hold button (the live view's shutter and zoom): `onPress` when the mouse goes down,
// `onRelease` once when the hold ends, `onClick` for a click that was no hold and for keyboard
// and accessibility activation. A hold also ends when its window or the application is no longer
// active, when the button is hidden or leaves its window, and when it is taken out of its parent.
class CameraHoldButton : public QPushButton {
public:
    explicit CameraHoldButton(QWidget* parent = nullptr);
    ~CameraHoldButton() override;

    bool holds() const { return hold_.holds; }
    void setHolds(bool holds) { hold_.holds = holds; }
    bool holding() const { return hold_.holding(); }
    const CameraHold& hold() const { return hold_; }
    // Ends a hold in progress.
    void releaseHold();

    Event<> onPress;
    Event<> onRelease;
    Event<> onClick;

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void end(CameraHold::Ending why);
    void clicked();

    CameraHold hold_;
};

// A chip pop-up of a setting's raw values; choosing one runs `onChoose` with it.
class CameraPopUp : public ChipPopUpButton {
public:
    explicit CameraPopUp(const std::string& title, QWidget* parent = nullptr);

    // Lists the values (and `current` when it is not among them), titled through `titles`, and
    // selects `current`. The same list keeps its items and their titles.
    void update(const std::vector<std::string>& values, const std::string& current,
                const std::function<std::string(const std::string&)>& titles = {});
    const std::vector<std::string>& values() const { return values_; }

    Event<const std::string&> onChoose;

private:
    void chose(int index);

    std::vector<std::string> values_;
};

// A switch with its label after it.
class CameraSwitchRow : public QWidget {
public:
    CameraSwitchRow(const std::string& title, bool isOn, QWidget* parent = nullptr);

    SwitchButton* toggle() const { return toggle_; }
    Label* label() const { return label_; }

    Event<bool> onChange;

private:
    SwitchButton* toggle_;
    Label* label_;
};

// A rounded pill with a setting's name over its value: a pop-up of the values the camera offers,
// or the value read-only when the camera offers no choice.
class CameraSettingPill : public QWidget {
public:
    explicit CameraSettingPill(const std::string& title, QWidget* parent = nullptr);

    void update(const std::optional<CameraSettingSnapshot>& snapshot,
                const std::function<std::string(const std::string&)>& titles = {});

    Label* caption() const { return caption_; }
    CameraPopUp* popUp() const { return popUp_; }
    Label* readOnly() const { return readOnly_; }
    const std::string& title() const { return title_; }

    Event<const std::string&> onChange;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    Label* caption_;
    CameraPopUp* popUp_;
    Label* readOnly_;
    std::string title_;
    Lifetime lifetime_;
};

// A minus and plus stepper over a ranged setting; the buttons ask for a value and the owner sets
// the setting anew.
class CameraStepper : public QWidget {
public:
    explicit CameraStepper(const std::string& title, QWidget* parent = nullptr);

    const CameraRangeSetting& setting() const { return setting_; }
    void setSetting(const CameraRangeSetting& setting);
    bool isBusy() const { return busy_; }
    void setBusy(bool busy);
    void setFormat(std::function<std::string(std::int64_t)> format);
    std::int64_t defaultStep = 1;
    void update();

    Label* label() const { return label_; }
    CameraButton* minus() const { return minus_; }
    CameraButton* plus() const { return plus_; }
    Label* valueLabel() const { return valueLabel_; }

    Event<std::int64_t> onChange;

private:
    void request(const std::optional<std::int64_t>& value);

    Label* label_;
    CameraButton* minus_;
    Label* valueLabel_;
    CameraButton* plus_;
    std::string title_;
    CameraRangeSetting setting_;
    std::function<std::string(std::int64_t)> format_;
    bool busy_ = false;
    Lifetime lifetime_;
};

// A thin capsule bar filled to a share in the accent colour.
class CameraMeterView : public QWidget {
public:
    explicit CameraMeterView(QWidget* parent = nullptr);

    double fraction = 0; // set it, then call update()

    QSize sizeHint() const override { return {0, 5}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};

// A disclosure's header row answers a click anywhere on it, its label too, as the button at its
// start does: a press and release of the primary button inside the row clicks `button`. The
// button's own clicks stay its own.
void makeDisclosureRow(QWidget* row, QAbstractButton* button);

} // namespace korvane
