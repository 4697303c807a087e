/*
 * Turns camera settings into small widgets, with the decisions kept apart from the painting: hold
 * tracking, pop-up lists, stepper limits and meter fractions are worked out in plain functions and
 * structs, and the widgets apply the results. State comes in through setters and `update` calls. A
 * user's action goes out as an event, and for the stepper nothing shown changes until the owner
 * passes in the new setting. Programmatic changes to the toggle and the pop-up run with signals
 * blocked, so pushing camera state into them isn't mistaken for a user's choice.
 */
#include "KorvaneApp/CameraScreen/CameraControls.h"

#include "KorvaneApp/CameraScreen/CameraLayout.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/PinLayout.h"
#include "KorvaneApp/Widgets/SwitchButton.h"
#include "UI/Accessibility.h"
#include "UI/Appearance.h"
#include "UI/Label.h"
#include "UI/SystemColor.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

namespace korvane {

namespace {

constexpr const char* kEmDash = "\u2014";

// Adds without wrapping: an overflowing sum sticks at the nearer end of the 64-bit range, so the
// largest value plus 1 stays the largest value. Signed overflow in a plain `a + b` would be
// undefined behaviour.
std::int64_t saturatedAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        // A sum overflows when both operands have the same sign, so the sign of `b` alone tells
        // which end was passed.
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return sum;
}

// The counterpart for stepping down. Here a positive `b` pushes the result below the minimum and a
// negative one pushes it above the maximum, so the two limits swap places compared with the sum.
std::int64_t saturatedSubtract(std::int64_t a, std::int64_t b) {
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(a, b, &difference)) {
        return b > 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    }
    return difference;
}

// The gate for dereferencing the three optionals: the stepper view and both step functions read
// them only after this returns true. The step isn't required, since callers fall back to a
// default.
bool adjustable(const CameraRangeSetting& setting) {
    return setting.value && setting.min && setting.max;
}

} // namespace

std::string cameraFixedSettingTip(const std::string& title) {
    return title + " is set by the camera in this mode";
}

std::string cameraValueText(const CameraValue& value) {
    if (value.kind() == CameraValue::Kind::null) {
        return kEmDash;
    }
    // Goes through the list conversion with one element, so the current value gets the same text
    // as its entry in a converted list of abilities. `CameraSettingPill::update` depends on that
    // match to select the current value instead of listing it twice. Null is handled before this
    // and shows a dash.
    return cameraValueTexts({value}).front();
}

// ---- hold ----

bool CameraHold::press(bool enabled) {
    if (!holds || !enabled || holding_) {
        return false;
    }
    holding_ = true;
    // Tracking is kept apart from holding because a hold can end while the mouse button is still
    // down. It stays set until `mouseUp`, which lets the button recognise the late release as
    // belonging to a hold.
    tracking_ = true;
    return true;
}

bool CameraHold::mouseUp() {
    tracking_ = false;
    return end(Ending::mouseUp);
}

bool CameraHold::end(Ending why) {
    // The first ending wins: later calls return false and leave the recorded reason alone. This is
    // what keeps `onRelease` to one call per hold when, say, a hidden button also loses its
    // window's focus.
    if (!holding_) {
        return false;
    }
    holding_ = false;
    ending_ = why;
    return true;
}

// ---- pop-up and stepper rules ----

std::vector<std::string> cameraPopUpList(const std::vector<std::string>& values, const std::string& current) {
    // The current value is appended, so the indices of the offered values don't shift: {"100",
    // "200"} with current "150" gives {"100", "200", "150"}. An empty current value adds no entry.
    std::vector<std::string> list = values;
    if (!current.empty() && std::ranges::find(list, current) == list.end()) {
        list.push_back(current);
    }
    return list;
}

// Works out the whole display state without touching a widget. A fixed setting takes precedence
// over `busy`, and a busy one keeps its buttons but disables both. With min 1, value 1 and max 5,
// minus is off and plus is on; at value 5 it is the other way round.
CameraStepperView CameraStepperView::of(const CameraRangeSetting& setting, bool busy,
                                        const std::string& title,
                                        const std::function<std::string(std::int64_t)>& format) {
    CameraStepperView view;
    view.text = setting.value ? format(*setting.value) : kEmDash;
    view.fixed = !adjustable(setting);
    if (view.fixed) {
        view.tip = cameraFixedSettingTip(title);
    } else {
        view.minusEnabled = !busy && *setting.min < *setting.value;
        view.plusEnabled = !busy && *setting.value < *setting.max;
    }
    view.accessibilityLabel = title + ", " + view.text;
    return view;
}

// Subtracts first and then clamps to the minimum: value 3 with step 5 and min 0 gives -2, which
// becomes 0. The saturated subtraction matters near the 64-bit minimum, where a wrapped result
// would be a huge positive number that the clamp lets through.
std::optional<std::int64_t> cameraStepDown(const CameraRangeSetting& setting, std::int64_t defaultStep) {
    if (!adjustable(setting)) {
        return std::nullopt;
    }
    return std::max(*setting.min, saturatedSubtract(*setting.value, setting.step.value_or(defaultStep)));
}

// Mirrors the step down against the maximum: value 95 with step 10 and max 100 gives 105, which
// becomes 100. The setting's own step is used when present, otherwise `defaultStep`.
std::optional<std::int64_t> cameraStepUp(const CameraRangeSetting& setting, std::int64_t defaultStep) {
    if (!adjustable(setting)) {
        return std::nullopt;
    }
    return std::min(*setting.max, saturatedAdd(*setting.value, setting.step.value_or(defaultStep)));
}

double cameraMeterFraction(double fraction) {
    // Not a number needs its own test because each comparison with it is false: it would pass the
    // `< 0` check and come out of `std::min` unchanged, ending up as the width of a painted bar.
    if (std::isnan(fraction) || fraction < 0) {
        return 0;
    }
    return std::min(fraction, 1.0);
}

// ---- button ----

CameraButton::CameraButton(const std::string& title, std::optional<std::string> symbol, Tone tone,
                           QWidget* parent)
    : PillButton(title, std::move(symbol), tone, Size::regular, parent) {
    // `clicked` carries a checked flag; the lambda drops it so that `onPress` has no arguments.
    connect(this, &QAbstractButton::clicked, this, [this] { onPress(); });
}

// ---- toggle ----

CameraToggleButton::CameraToggleButton(const std::string& title, const std::optional<std::string>& symbol,
                                       QWidget* parent)
    : PillButton(title, symbol, Tone::secondary, Size::regular, parent) {
    setCheckable(true);
}

// Sets state from code. `setChecked` runs with signals blocked so listeners to the button's own
// signals don't take it for a user's action, and `onChange` isn't raised here. The tone is set
// even when the checked state was already right, which `nextCheckState` relies on.
void CameraToggleButton::setOn(bool on) {
    {
        QSignalBlocker block(this);
        setChecked(on);
    }
    setTone(on ? Tone::primary : Tone::secondary);
}

// Qt calls this when the button is clicked, not when `setChecked` is called, which makes it the
// place to raise `onChange`. The base class flips the state first; `setOn` then brings the tone in
// line, and its `setChecked` changes nothing because the state already matches.
void CameraToggleButton::nextCheckState() {
    PillButton::nextCheckState();
    setOn(isChecked());
    onChange(isChecked());
}

// ---- hold button ----

CameraHoldButton::CameraHoldButton(QWidget* parent)
    : QPushButton(parent) {
    connect(this, &QAbstractButton::clicked, this, &CameraHoldButton::clicked);
    // Held weakly through the connection's context: it goes with the button.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive) {
            end(CameraHold::Ending::applicationDeactivated);
        }
    });
}

CameraHoldButton::~CameraHoldButton() = default;

void CameraHoldButton::releaseHold() {
    end(CameraHold::Ending::released);
}

// The shared exit for endings other than the mouse release. `onRelease` follows only when `hold_`
// reports that a hold was really in progress, so these calls are harmless on an idle button.
void CameraHoldButton::end(CameraHold::Ending why) {
    if (hold_.end(why)) {
        onRelease();
    }
}

// Filters Qt's `clicked` signal: a click sent while a hold is running, for instance from the
// keyboard, is dropped.
void CameraHoldButton::clicked() {
    if (hold_.clicks()) {
        onClick();
    }
}

void CameraHoldButton::mousePressEvent(QMouseEvent* event) {
    // The button test comes first, so a right press never reaches `hold_`. A press that begins no
    // hold, because `holds` is false, still goes to the base class and can become an ordinary
    // click.
    if (event->button() == Qt::LeftButton && hold_.press(isEnabled())) {
        onPress();
    }
    QPushButton::mousePressEvent(event);
}

void CameraHoldButton::mouseReleaseEvent(QMouseEvent* event) {
    // Read before `mouseUp` clears it. If the window lost focus during the press, the hold is
    // already over but tracking is still set: the release is then kept from counting as a click,
    // and `mouseUp` below returns false, so `onRelease` isn't sent a second time.
    const bool tracked = event->button() == Qt::LeftButton && hold_.tracking();
    if (tracked) {
        // The release that ends a hold is no click: let the button come up without its action.
        QSignalBlocker block(this);
        QPushButton::mouseReleaseEvent(event);
    } else {
        QPushButton::mouseReleaseEvent(event);
    }
    if (tracked && hold_.mouseUp()) {
        onRelease();
    }
}

void CameraHoldButton::hideEvent(QHideEvent* event) {
    QPushButton::hideEvent(event);
    end(CameraHold::Ending::hidden);
}

bool CameraHoldButton::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::WindowDeactivate:
        end(CameraHold::Ending::windowDeactivated);
        break;
    // Sent before the parent changes, so the hold ends while the button is still in its old place.
    case QEvent::ParentAboutToChange:
        end(CameraHold::Ending::movedOut);
        break;
    default:
        break;
    }
    return QPushButton::event(event);
}

// ---- pop-up ----

CameraPopUp::CameraPopUp(const std::string& title, QWidget* parent)
    : ChipPopUpButton(false, parent) {
    setAccessibleName(QString::fromStdString(title));
    // `activated` is emitted for a user's choice and not for `setCurrentIndex`, so selecting the
    // camera's value in `update` doesn't come back as a choice.
    connect(this, &QComboBox::activated, this, &CameraPopUp::chose);
}

void CameraPopUp::update(const std::vector<std::string>& values, const std::string& current,
                         const std::function<std::string(const std::string&)>& titles) {
    std::vector<std::string> list = cameraPopUpList(values, current);
    // Items are rebuilt only when the raw values differ, which avoids clearing the list on each
    // refresh. Each item carries its raw value as data beside the shown title, and `chose` reads
    // that data, so a title never gets sent in place of a value.
    if (list != values_) {
        QSignalBlocker block(this);
        const int selected = currentIndex();
        clear();
        for (const std::string& value : list) {
            addItem(QString::fromStdString(titles ? titles(value) : value), QString::fromStdString(value));
        }
        values_ = std::move(list);
        // A new list keeps the old selection's place when the current value is not among it.
        if (selected >= 0 && selected < count()) {
            setCurrentIndex(selected);
        }
    }
    // Items were added in the order of `values_`, so the position in the vector is also the item's
    // index. An empty current value is normally not found and leaves the selection as it is.
    if (auto it = std::ranges::find(values_, current); it != values_.end()) {
        QSignalBlocker block(this);
        setCurrentIndex(static_cast<int>(it - values_.begin()));
    }
}

void CameraPopUp::chose(int index) {
    const QVariant data = itemData(index);
    if (index < 0 || data.typeId() != QMetaType::QString) {
        return;
    }
    onChoose(data.toString().toStdString());
}

// ---- switch row ----

CameraSwitchRow::CameraSwitchRow(const std::string& title, bool isOn, QWidget* parent)
    : QWidget(parent)
    , toggle_(new SwitchButton(title, {}))
    , label_(makeCameraTextLabel(title, Brand::textStyleFont(TextStyle::body), SystemColor::label())) {
    // Set before the `changed` handler is attached, so the initial state can't be reported through
    // `onChange`.
    toggle_->setOn(isOn);
    toggle_->changed = [this](bool on) { onChange(on); };
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(toggle_, 0, Qt::AlignVCenter);
    layout->addWidget(label_, 1, Qt::AlignVCenter);
}

// ---- setting pill ----

CameraSettingPill::CameraSettingPill(const std::string& title, QWidget* parent)
    : QWidget(parent)
    , caption_(makeCameraTextLabel(title, Brand::textStyleFont(TextStyle::caption1),
                                   SystemColor::secondaryLabel()))
    , popUp_(new CameraPopUp(title))
    , readOnly_(makeCameraTextLabel({}, Brand::tabularFont(13, FontWeight::semibold()), SystemColor::label()))
    , title_(title) {
    popUp_->setControlSize(ControlSize::small);
    popUp_->onChoose.subscribe(lifetime_, [this](const std::string& value) { onChange(value); });
    auto* column = new QWidget();
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    layout->addWidget(caption_);
    layout->addWidget(popUp_, 0, Qt::AlignLeft);
    layout->addWidget(readOnly_);
    pinSubview(this, column, 6, 10, 7, 10);
    Accessibility::setElement(this, false);
}

// Picks one of three states: no snapshot hides the pill, a snapshot with abilities shows the
// pop-up, and one without shows the value as text. Both branches set the visibility of both
// widgets, since the same pill can move between them from one snapshot to the next.
void CameraSettingPill::update(const std::optional<CameraSettingSnapshot>& snapshot,
                               const std::function<std::string(const std::string&)>& titles) {
    setVisible(snapshot.has_value());
    if (!snapshot) {
        return;
    }
    if (!snapshot->ability.empty()) {
        popUp_->show();
        readOnly_->hide();
        // Clears the fixed-setting tips that an earlier read-only snapshot may have left on the
        // pill and its label.
        setToolTip({});
        readOnly_->setToolTip({});
        popUp_->update(cameraValueTexts(snapshot->ability), cameraValueText(snapshot->value), titles);
        return;
    }
    popUp_->hide();
    readOnly_->show();
    const std::string raw = cameraValueText(snapshot->value);
    const std::string shown = titles ? titles(raw) : raw;
    readOnly_->setText(shown);
    const QString tip = QString::fromStdString(cameraFixedSettingTip(title_));
    readOnly_->setToolTip(tip);
    setToolTip(tip);
    readOnly_->setAccessibilityLabel(title_ + ", " + shown);
}

void CameraSettingPill::paintEvent(QPaintEvent*) {
    paintCameraBox(this, 8);
}

bool CameraSettingPill::event(QEvent* event) {
    if (Appearance::affects(event)) {
        // Qualified because this class's own `update` hides the repaint slot of `QWidget`.
        QWidget::update();
    }
    return QWidget::event(event);
}

// ---- stepper ----

CameraStepper::CameraStepper(const std::string& title, QWidget* parent)
    : QWidget(parent)
    , label_(makeCameraTextLabel(title, Brand::textStyleFont(TextStyle::body), SystemColor::label()))
    , minus_(new CameraButton("\u2212", std::nullopt, PillButton::Tone::secondary))
    , valueLabel_(
          makeCameraTextLabel({}, Brand::tabularFont(13, FontWeight::semibold()), SystemColor::label()))
    , plus_(new CameraButton("+", std::nullopt, PillButton::Tone::secondary))
    , title_(title)
    , format_([](std::int64_t value) { return std::to_string(value); }) {
    valueLabel_->setAlignment(Label::Alignment::center);
    valueLabel_->setMinimumWidth(44);
    for (CameraButton* button : {minus_, plus_}) {
        button->setControlSize(ControlSize::small);
    }
    minus_->setAccessibleName(QString::fromStdString("Decrease " + title));
    plus_->setAccessibleName(QString::fromStdString("Increase " + title));
    // The target is computed at the press from the current `setting_` and `defaultStep`, so later
    // changes to either are picked up without subscribing again.
    minus_->onPress.subscribe(lifetime_, [this] { request(cameraStepDown(setting_, defaultStep)); });
    plus_->onPress.subscribe(lifetime_, [this] { request(cameraStepUp(setting_, defaultStep)); });
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(label_, 0, Qt::AlignVCenter);
    layout->addWidget(makeCameraFlexibleSpace());
    layout->addWidget(minus_, 0, Qt::AlignVCenter);
    layout->addWidget(valueLabel_, 0, Qt::AlignVCenter);
    layout->addWidget(plus_, 0, Qt::AlignVCenter);
    // Needs `format_` and the child widgets in place. With no setting given yet, this shows a dash
    // and hides both buttons.
    update();
}

void CameraStepper::setSetting(const CameraRangeSetting& setting) {
    setting_ = setting;
    update();
}

void CameraStepper::setBusy(bool busy) {
    busy_ = busy;
    update();
}

// The format must be callable: it is run as soon as the setting has a value, and an empty
// `std::function` throws when called.
void CameraStepper::setFormat(std::function<std::string(std::int64_t)> format) {
    format_ = std::move(format);
    update();
}

// Reapplies the complete view each time, so the setters can be called in any order. A missing tip
// becomes an empty tooltip, which removes the one left by a fixed setting. This also hides
// `QWidget::update`, so calling it on a stepper refreshes the contents rather than just
// repainting.
void CameraStepper::update() {
    const CameraStepperView view = CameraStepperView::of(setting_, busy_, title_, format_);
    valueLabel_->setText(view.text);
    minus_->setVisible(!view.fixed);
    plus_->setVisible(!view.fixed);
    minus_->setEnabled(view.minusEnabled);
    plus_->setEnabled(view.plusEnabled);
    valueLabel_->setToolTip(QString::fromStdString(view.tip.value_or(std::string())));
    valueLabel_->setAccessibilityLabel(view.accessibilityLabel);
}

void CameraStepper::request(const std::optional<std::int64_t>& value) {
    if (value) {
        onChange(*value);
    }
}

// ---- meter ----

CameraMeterView::CameraMeterView(QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(5);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CameraMeterView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double radius = height() / 2.0;
    painter.setBrush(SystemColor::quaternaryLabel().resolve(this));
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    // A 200-pixel bar at 0.4 fills 80 pixels. `fraction` is clamped here and not when it is set,
    // so out-of-range values may be stored in it.
    const double filled = width() * cameraMeterFraction(fraction);
    if (filled > 0) {
        painter.setBrush(Brand::accent().resolve(this));
        painter.drawRoundedRect(QRectF(0, 0, filled, height()), radius, radius);
    }
}

bool CameraMeterView::event(QEvent* event) {
    // The colours are resolved while painting, so an appearance change takes effect through a
    // repaint.
    if (Appearance::affects(event)) {
        QWidget::update();
    }
    return QWidget::event(event);
}

namespace {

// Watches a row's mouse events and turns a press and release on it into a click of the button. It
// is a child of the row and goes with it, while the button is held by `QPointer` because it may be
// destroyed earlier.
class DisclosureRowClicks : public QObject {
public:
    DisclosureRowClicks(QWidget* row, QAbstractButton* button)
        : QObject(row)
        , row_(row)
        , button_(button) {
        row->installEventFilter(this);
        row->setCursor(Qt::PointingHandCursor);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != row_ || !button_ || !button_->isEnabled()) {
            return false;
        }
        if (event->type() == QEvent::MouseButtonPress) {
            pressed_ = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
            // Consuming the left press keeps it from the row's own handling. A press of another
            // button resets `pressed_` and passes through.
            return pressed_;
        }
        if (event->type() == QEvent::MouseButtonRelease && pressed_) {
            // Cleared before the click, whose handlers may run any code. A release outside the
            // row, such as at x 210 on a row 200 wide, cancels the click but is still consumed,
            // since its press was.
            pressed_ = false;
            auto* release = static_cast<QMouseEvent*>(event);
            if (release->button() == Qt::LeftButton && row_->rect().contains(release->position().toPoint())) {
                // A page that rebuilds on the click retires this row later, never under its event.
                button_->click();
            }
            return true;
        }
        return false;
    }

private:
    QWidget* row_;
    QPointer<QAbstractButton> button_;
    bool pressed_ = false;
};

} // namespace

void makeDisclosureRow(QWidget* row, QAbstractButton* button) {
    // Not leaked: the row is the filter's parent and deletes it.
    new DisclosureRowClicks(row, button);
}

} // namespace korvane
