/*
 * Runs the flicker and lens controls of the live view: each class builds its widgets, gathers them
 * into groups for a drawer and turns presses into camera requests. A request follows one pattern:
 * set a busy flag where there is one, call `refresh()`, run the session call through
 * `runCameraLiveTask`, then report a failure or store the result in the callback. `refresh()`
 * derives what the widgets show from the stored state, so a change to that state must be followed
 * by a call to it. Groups wait in a hidden holder until they are placed.
 */
#include "KorvaneApp/CameraScreen/CameraLiveViewControls.h"

#include "KorvaneApp/Camera/CameraJSONReaders.h"
#include "KorvaneApp/Camera/CameraModel.h"
#include "KorvaneApp/Camera/CameraService.h"
#include "KorvaneApp/CameraScreen/CameraControls.h"
#include "KorvaneApp/CameraScreen/CameraFailureReport.h"
#include "KorvaneApp/CameraScreen/CameraLayout.h"
#include "KorvaneApp/CameraScreen/CameraLiveParts.h"
#include "KorvaneApp/CameraScreen/CameraPresentation.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/SwitchButton.h"
#include "KorvaneHome/text/RawValues.h"
#include "UI/Label.h"
#include "UI/SystemColor.h"

#include <QSlider>
#include <QString>
#include <algorithm>
#include <limits>
#include <utility>

namespace korvane {

namespace {

// Hidden explicitly, so it stays out of sight when its group is shown, until a first result calls
// `show()`.
Label* makeResultLabel() {
    Label* label = makeCameraTextLabel({}, Brand::textStyleFont(TextStyle::caption1), SystemColor::label());
    label->hide();
    return label;
}

// Camera ranges are 64-bit while Qt's sliders and the session's level take `int`; 3000000000
// becomes 2147483647 instead of wrapping.
int heldToInt(std::int64_t value) {
    return static_cast<int>(
        std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Where the groups wait for the drawer that places them: a widget never shown, so that a group
// shown or hidden before it is placed stays inside the page. Made without a parent, a group shown
// early opens as a window of its own at the screen's corner. The groups no drawer took go with it.
std::unique_ptr<QWidget> makeUnplacedHolder(const std::vector<QWidget*>& rows) {
    auto holder = std::make_unique<QWidget>();
    for (QWidget* row : rows) {
        row->setParent(holder.get());
    }
    return holder;
}

struct NudgeButton {
    CameraHfFlickerNudge step;
    const char* title;
};
// The order here is the order in which the buttons enter the HF group.
constexpr NudgeButton kNudges[] = {
    {CameraHfFlickerNudge::decrementLarge, "\u2212\u2212"},
    {CameraHfFlickerNudge::decrementSmall, "\u2212"},
    {CameraHfFlickerNudge::incrementSmall, "+"},
    {CameraHfFlickerNudge::incrementLarge, "++"},
};

} // namespace

// ---- flicker ----

CameraFlickerControls::CameraFlickerControls(ErrorReporter& errors, std::shared_ptr<CameraModel> model,
                                             QObject* parent)
    : QObject(parent)
    , errors_(errors)
    , model_(std::move(model))
    , detectButton_(new CameraButton("Detect flicker", std::nullopt, PillButton::Tone::secondary))
    , detectResult_(makeResultLabel())
    , antiFlicker_(new CameraSettingPill("Anti-flicker"))
    , hfButton_(new CameraButton("Detect HF flicker", std::nullopt, PillButton::Tone::secondary))
    , applySwitch_(new CameraSwitchRow("Apply result", false))
    , hfResult_(makeResultLabel())
    , hfAntiFlicker_(new CameraSettingPill("HF anti-flicker")) {
    detectButton_->onPress.subscribe(lifetime_, [this] { detect(); });
    hfButton_->onPress.subscribe(lifetime_, [this] { pressHf(); });
    antiFlicker_->onChange.subscribe(
        lifetime_, [this](const std::string& value) { onSetting("antiflickershoot", value); });
    hfAntiFlicker_->onChange.subscribe(
        lifetime_, [this](const std::string& value) { onSetting("hfantiflickershoot", value); });
    for (const NudgeButton& nudge : kNudges) {
        const CameraHfFlickerNudge step = nudge.step;
        auto* button = new CameraButton(nudge.title, std::nullopt, PillButton::Tone::secondary);
        button->onPress.subscribe(lifetime_, [this, step] { this->nudge(step); });
        // The visible titles are bare signs, so screen readers get the step's raw value instead,
        // its underscores turned into spaces.
        std::string value(rawValue(step));
        std::replace(value.begin(), value.end(), '_', ' ');
        button->setAccessibleName(QString::fromStdString("HF flicker Tv " + value));
        nudgeButtons_.push_back(button);
    }
    flickerRow_ = makeCameraControlGroup("Flicker", {detectButton_, detectResult_, antiFlicker_});
    std::vector<QWidget*> hf{hfButton_, applySwitch_, hfResult_};
    hf.insert(hf.end(), nudgeButtons_.begin(), nudgeButtons_.end());
    hf.push_back(hfAntiFlicker_);
    hfRow_ = makeCameraControlGroup("HF flicker", hf);
    rows_ = {flickerRow_.data(), hfRow_.data()};
    // Must come before `refresh()`, which sets the groups' visibility and would open a parentless
    // one as a window.
    unplaced_ = makeUnplacedHolder(rows_);
    refresh();
}

CameraFlickerControls::~CameraFlickerControls() = default;

// Safe to repeat, as it sets every state afresh from `capabilities` and `flags_` and starts no
// request. Rows are tested for null first and skipped once gone.
void CameraFlickerControls::refresh() {
    const CameraFlickerView view = CameraFlickerView::of(capabilities, flags_);
    if (flickerRow_) {
        flickerRow_->setVisible(view.flickerGroup);
    }
    if (hfRow_) {
        hfRow_->setVisible(view.hfGroup);
    }
    detectButton_->setVisible(view.detectVisible);
    detectButton_->setTitle(view.detectTitle);
    detectButton_->setEnabled(view.detectEnabled);
    hfButton_->setTitle(view.hfTitle);
    hfButton_->setEnabled(view.hfEnabled);
    applySwitch_->toggle()->setEnabled(view.applyEnabled);
    for (CameraButton* button : nudgeButtons_) {
        button->setVisible(view.nudgeVisible);
        button->setEnabled(view.nudgeEnabled);
    }
    // Hiding or showing children changes a row's preferred size, so the layout around it is told
    // to ask again.
    for (QWidget* row : rows_) {
        if (row) {
            row->updateGeometry();
        }
    }
}

void CameraFlickerControls::update(const std::map<std::string, CameraSettingSnapshot>& settings) {
    // A key the camera does not report gives none, which the pills take as their snapshot.
    const auto snapshot = [&](const char* key) -> std::optional<CameraSettingSnapshot> {
        const auto found = settings.find(key);
        return found == settings.end() ? std::nullopt : std::optional(found->second);
    };
    // Set before `refresh()`, because it can decide whether the flicker group is visible at all.
    flags_.hasAntiFlicker = settings.contains("antiflickershoot");
    antiFlicker_->update(snapshot("antiflickershoot"));
    hfAntiFlicker_->update(snapshot("hfantiflickershoot"));
    refresh();
}

// Disables its own button through the `detecting` flag until the answer is in, so presses cannot
// pile up requests.
void CameraFlickerControls::detect() {
    flags_.detecting = true;
    refresh();
    runCameraLiveTask(
        this, lifetime_, *model_,
        [service = model_->service()] { return service->session().detectFlicker(); },
        [](CameraFlickerControls& self, std::optional<std::optional<bool>> found,
           std::exception_ptr failure) {
            if (failure) {
                reportCameraFailure(self.errors_, failure, "Flicker detection failed");
            } else {
                // Two levels of optional: the outer one is empty when the task delivered nothing,
                // the inner one when the camera gave no verdict. Both read as "No result". After a
                // failure the label keeps its earlier text.
                const std::optional<bool> verdict = found ? *found : std::nullopt;
                self.detectResult_->setText(!verdict   ? "No result"
                                            : *verdict ? "Flicker detected"
                                                       : "No flicker");
                self.detectResult_->show();
            }
            // Cleared after success and failure alike; otherwise the button would stay disabled
            // under "Detecting…".
            self.flags_.detecting = false;
            self.refresh();
        });
}

void CameraFlickerControls::pressHf() {
    // The same flag chooses the button's title in `CameraFlickerView::of`, so the press does what
    // the title says.
    if (flags_.scanning) {
        cancelScan();
    } else {
        scan();
    }
}

void CameraFlickerControls::scan() {
    // Read once at the start and captured, so the request and the handling of its answer use the
    // same choice; the switch is also disabled during the scan.
    const bool apply = applySwitch_->toggle()->isOn();
    flags_.scanning = true;
    // Reset here and not when a cancel ends, since the scan's own callback may still need to know
    // that it was cancelled.
    flags_.cancelled = false;
    refresh();
    runCameraLiveTask(
        this, lifetime_, *model_,
        [service = model_->service(), apply] { return service->session().detectHFFlicker(false, apply); },
        [apply](CameraFlickerControls& self, std::optional<CameraHFFlickerReading> reading,
                std::exception_ptr failure) {
            if (failure) {
                // A scan the user cancelled may end in a failure, which is then expected and not
                // reported. A reading that arrives all the same is still shown.
                if (!self.flags_.cancelled) {
                    reportCameraFailure(self.errors_, failure, "HF flicker detection failed");
                }
            } else if (reading) {
                self.hfResult_->setText(
                    CameraPresentation::flickerResultText(reading->result, reading->frequency, reading->tv));
                self.hfResult_->show();
                // An applied result alters the camera's shooting settings, so the owner is told; a
                // plain measurement alters nothing.
                if (apply) {
                    self.onShootingChanged();
                }
            }
            // The scan's own callback clears this, not the one of `cancelScan()`, so the button
            // offers "Cancel scan" until the scan itself has ended.
            self.flags_.scanning = false;
            self.refresh();
        });
}

// Sends a second request while the one from `scan()` is still open. `cancelling` lasts until this
// request is answered and holds the button disabled; `cancelled` lasts until the next scan and
// silences that scan's failure.
void CameraFlickerControls::cancelScan() {
    flags_.cancelling = true;
    flags_.cancelled = true;
    refresh();
    runCameraLiveTask(
        this, lifetime_, *model_,
        [service = model_->service()] { return service->session().detectHFFlicker(true, false); },
        [](CameraFlickerControls& self, std::optional<CameraHFFlickerReading>, std::exception_ptr failure) {
            if (failure) {
                reportCameraFailure(self.errors_, failure, "Unable to cancel HF flicker detection");
            }
            // If the scan is still running at this point, the button becomes usable again and the
            // cancel can be repeated.
            self.flags_.cancelling = false;
            self.refresh();
        });
}

// The one `nudging` flag disables all the nudge buttons together, so a step is answered before the
// next can be pressed.
void CameraFlickerControls::nudge(CameraHfFlickerNudge step) {
    flags_.nudging = true;
    refresh();
    runCameraLiveTask(
        this, lifetime_, *model_,
        [service = model_->service(), step] { return service->session().nudgeHFFlickerTv(step); },
        [](CameraFlickerControls& self, std::exception_ptr failure) {
            if (failure) {
                reportCameraFailure(self.errors_, failure, "The camera rejected that Tv change");
            } else {
                // The answer carries no new Tv, so the owner is told that the shooting settings
                // changed.
                self.onShootingChanged();
            }
            self.flags_.nudging = false;
            self.refresh();
        });
}

// ---- lens ----

CameraLensControls::CameraLensControls(ErrorReporter& errors, std::shared_ptr<CameraModel> model,
                                       QObject* parent)
    : QObject(parent)
    , errors_(errors)
    , model_(std::move(model))
    , slider_(new QSlider(Qt::Horizontal))
    , zoomValue_(
          makeCameraTextLabel({}, Brand::tabularFont(13, FontWeight::semibold()), SystemColor::label()))
    , wide_(new CameraHoldButton())
    , tele_(new CameraHoldButton())
    , manualHint_(makeCameraFootnote("Set the adapter to PZ to zoom here."))
    , speed_(new CameraPopUp("Zoom speed"))
    , level_(new CameraStepper("Speed level")) {
    slider_->setAccessibleName(QStringLiteral("Zoom"));
    slider_->setFixedWidth(220);
    QObject::connect(slider_, &QSlider::valueChanged, this, [this] { slid(); });
    // Needed beside `valueChanged`: during a drag `slid()` just updates the text, and letting go
    // need not change the value again, so without this signal the final position would never be
    // sent.
    QObject::connect(slider_, &QSlider::sliderReleased, this, [this] { slid(); });
    for (auto [button, title, direction] :
         {std::tuple{wide_, "Wide", "wide"}, std::tuple{tele_, "Tele", "tele"}}) {
        button->setText(QString::fromLatin1(title));
        button->setAccessibleName(QString::fromLatin1(title));
        // The direction is copied into a string the handler owns. Pressing starts the drive and
        // releasing sends "stop", so the motor runs for as long as the button is held.
        button->onPress.subscribe(lifetime_,
                                  [this, direction = std::string(direction)] { drive(direction); });
        button->onRelease.subscribe(lifetime_, [this] { drive("stop"); });
    }
    // The speed menu and the level stepper each pass their own half; `writePowerZoomSettings`
    // fills in the other from the current settings.
    speed_->onChoose.subscribe(
        lifetime_, [this](const std::string& chosen) { writePowerZoomSettings(chosen, std::nullopt); });
    level_->onChange.subscribe(lifetime_,
                               [this](std::int64_t value) { writePowerZoomSettings(std::nullopt, value); });
    zoomRow_ = makeCameraControlGroup("Zoom", {slider_, zoomValue_});
    powerRow_ = makeCameraControlGroup("Power zoom", {wide_, tele_, manualHint_, speed_, level_});
    rows_ = {zoomRow_.data(), powerRow_.data()};
    unplaced_ = makeUnplacedHolder(rows_);
    refresh();
}

CameraLensControls::~CameraLensControls() = default;

namespace {

// The adapter's speed and level as they stand: the speed named, else the first offered; the
// level's value, else its least.
std::optional<std::pair<std::string, std::int64_t>>
currentPowerZoom(const CameraPowerZoomSettings& settings) {
    std::optional<std::string> speed = settings.speed;
    if (!speed && !settings.speeds.empty()) {
        speed = settings.speeds.front();
    }
    const std::optional<std::int64_t> level =
        settings.level.value ? settings.level.value : settings.level.min;
    // The camera is sent speed and level together, so with either unknown there is nothing to
    // write, and `refresh()` hides both controls. With no speed named, "a" and "b" offered, no
    // level value and a least level of 1, the result is "a" and 1.
    if (!speed || !level) {
        return std::nullopt;
    }
    return std::pair{*speed, *level};
}

} // namespace

// Draws everything from `zoom_`, `powerZoom_` and the two busy flags; it sends nothing to the
// camera.
void CameraLensControls::refresh() {
    if (zoomRow_) {
        zoomRow_->setVisible(capabilities.zoom && zoom_.has_value());
    }
    // An adapter whose status is unknown counts as attached, so the group is hidden only on a
    // definite report that it is not.
    const bool attached = !powerZoom_.status || powerZoom_.status->attached;
    if (powerRow_) {
        powerRow_->setVisible(capabilities.powerZoom && attached);
    }
    if (zoom_) {
        // A slider needs a value and both ends; with any of them absent it gives way to the bare
        // number, or to a dash when there is no value.
        if (!zoom_->value || !zoom_->min || !zoom_->max) {
            slider_->hide();
            zoomValue_->setText(zoom_->value ? std::to_string(*zoom_->value) : "\u2014");
        } else {
            slider_->show();
            {
                // Setting the range or value emits `valueChanged`, which would run `slid()` and
                // send the camera's own position back to it as a request.
                const QSignalBlocker quiet(slider_);
                slider_->setRange(heldToInt(*zoom_->min), heldToInt(*zoom_->max));
                // While the user drags, a position reported by the camera must not pull the handle
                // away.
                if (!slider_->isSliderDown()) {
                    slider_->setValue(heldToInt(*zoom_->value));
                }
            }
            zoomValue_->setText(slider_->isSliderDown() ? std::to_string(slider_->value())
                                                        : std::to_string(*zoom_->value));
            slider_->setEnabled(!sendingZoom_);
        }
    }
    // With the switch at "mz" the hold buttons are disabled and the hint takes over; an unknown
    // status leaves them enabled.
    const bool manual = powerZoom_.status && powerZoom_.status->switchPosition == "mz";
    wide_->setEnabled(!manual);
    tele_->setEnabled(!manual);
    manualHint_->setVisible(manual);

    const auto& settings = powerZoom_.settings;
    const auto current = settings ? currentPowerZoom(*settings) : std::nullopt;
    if (!current) {
        speed_->hide();
        level_->hide();
    } else {
        // A speed the camera names without offering a list leaves nothing to pick, so the menu
        // hides while the level remains.
        speed_->setVisible(!settings->speeds.empty());
        level_->show();
        speed_->update(settings->speeds, current->first);
        level_->setSetting(settings->level);
    }
    speed_->setEnabled(!writingSetting_);
    level_->setBusy(writingSetting_);
    level_->update();
    for (QWidget* row : rows_) {
        if (row) {
            row->updateGeometry();
        }
    }
}

// Runs for each change of the slider, by drag, key or click, and again on release. Without a least
// position there is no grid to snap to, so it does nothing.
void CameraLensControls::slid() {
    if (!zoom_ || !zoom_->min) {
        return;
    }
    // The text shows the snapped position, not the raw one: from 0 in steps of 5, a slider at 23
    // reads 25.
    const std::int64_t position = cameraZoomSnap(slider_->value(), *zoom_->min, zoom_->step);
    zoomValue_->setText(std::to_string(position));
    if (slider_->isSliderDown()) {
        return;
    }
    // Spares the camera a request for the position it already holds, as when the handle is pressed
    // and released without moving. An absent value never equals a position, so that case is sent.
    if (zoom_->value == position) {
        return;
    }
    sendingZoom_ = true;
    // `zoom_` still holds the old value, so this puts the slider back there and disables it until
    // the answer; `position` was worked out beforehand.
    refresh();
    runCameraLiveTask(
        this, lifetime_, *model_,
        [service = model_->service(), position] {
            return service->session().setZoom(static_cast<int>(position));
        },
        [position](CameraLensControls& self, std::exception_ptr failure) {
            if (failure) {
                // The accepted position is stored without being read back. `zoom_` is tested again
                // because a `loadZoom()` answered in the meantime may have emptied it.
                reportCameraFailure(self.errors_, failure, "Unable to zoom");
            } else if (self.zoom_) {
                self.zoom_->value = position;
            }
            self.sendingZoom_ = false;
            self.refresh();
        });
}

// Sets no busy flag, unlike the other requests, so the buttons stay enabled and the "stop" of a
// release can follow its start at once. The direction is captured by value, as the reference may
// not outlive the call.
void CameraLensControls::drive(const std::string& direction) {
    const char* fallback = direction == "stop" ? "Unable to stop the zoom" : "Unable to zoom";
    runCameraLiveTask(
        this, lifetime_, *model_,
        [service = model_->service(), direction] { return service->session().drivePowerZoom(direction); },
        [fallback](CameraLensControls& self, std::exception_ptr failure) {
            if (failure) {
                reportCameraFailure(self.errors_, failure, fallback);
            }
        });
}

void CameraLensControls::releaseHolds() {
    for (CameraHoldButton* button : {wide_, tele_}) {
        // The "stop" request hangs on `onRelease`, so buttons that are not held are passed over.
        if (button->holding()) {
            button->releaseHold();
        }
    }
}

// An argument left out keeps its present value: choosing speed "b" while "a" and level 3 stand
// writes "b" and 3.
void CameraLensControls::writePowerZoomSettings(std::optional<std::string> chosenSpeed,
                                                std::optional<std::int64_t> newLevel) {
    if (!powerZoom_.settings) {
        return;
    }
    const auto current = currentPowerZoom(*powerZoom_.settings);
    if (!current) {
        return;
    }
    const std::string speed = chosenSpeed.value_or(current->first);
    const int level = heldToInt(newLevel.value_or(current->second));
    writingSetting_ = true;
    refresh();
    runCameraLiveTask(
        this, lifetime_, *model_,
        [service = model_->service(), speed, level] { return service->session().setPowerZoom(speed, level); },
        [](CameraLensControls& self, std::exception_ptr failure) {
            if (failure) {
                reportCameraFailure(self.errors_, failure, "The camera rejected that zoom speed");
            } else {
                // The settings are read again from the camera rather than changed in place, so the
                // controls show what it really took.
                self.loadPowerZoom();
            }
            self.writingSetting_ = false;
            self.refresh();
        });
}

void CameraLensControls::loadZoom() {
    runCameraLiveTask(
        this, lifetime_, *model_, [service = model_->service()] { return service->session().zoomSetting(); },
        [](CameraLensControls& self, std::optional<std::optional<CameraRangeSetting>> range,
           std::exception_ptr) {
            // A failed read is not reported; it leaves `zoom_` empty, just like a camera without a
            // zoom range, and the zoom group hides.
            self.zoom_ = range ? *range : std::nullopt;
            self.refresh();
        });
}

void CameraLensControls::loadPowerZoom() {
    runCameraLiveTask(
        this, lifetime_, *model_,
        [service = model_->service()] { return service->session().powerZoomData(); },
        [](CameraLensControls& self, std::optional<CameraPowerZoomData> data, std::exception_ptr) {
            // A failed read keeps the last known data, so the power zoom controls do not vanish
            // over one missed answer.
            if (data) {
                self.powerZoom_ = std::move(*data);
            }
            self.refresh();
        });
}

void CameraLensControls::handle(const CameraEventNotice& event) {
    // A reported position is of use only once `zoom_` holds a range to place it in. A value that
    // is no number leaves the old position standing.
    if (const auto found = event.settings.find("zoom"); found != event.settings.end() && zoom_) {
        if (const std::optional<std::int64_t> position = cameraEventZoom(found->second.value)) {
            zoom_->value = position;
            refresh();
        }
    }
    if (!loaded) {
        return;
    }
    // However many matching keys one event carries, the data is read once. "lens" must match
    // whole, while "powerzoom" is a prefix.
    const bool lensChanged =
        std::any_of(event.changedKeys.begin(), event.changedKeys.end(),
                    [](const std::string& key) { return key == "lens" || key.starts_with("powerzoom"); });
    if (lensChanged) {
        loadPowerZoom();
    }
}

} // namespace korvane
