#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Attempt.h"
#include "Concurrency/Event.h"
#include "Concurrency/Lifetime.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/Camera/CameraSessionTypes.h"
#include "KorvaneApp/Camera/CameraSettingsTypes.h"
#include "KorvaneApp/CameraScreen/CameraLiveRules.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

class QSlider;

namespace korvane {

class CameraButton;
class CameraHoldButton;
class CameraModel;
class CameraPopUp;
class CameraSettingPill;
class CameraStepper;
class CameraSwitchRow;
class ErrorReporter;
class Label;
struct CameraEventNotice;

// Runs `operation` (a callable returning Async<T>) as `model`'s work, so that what the user asked
// of the camera goes on when the owner goes, then `finish` with the owner, the result (for a T
// other than void) and the failure in a task of the owner's `lifetime`: a task that ends after
// its owner went changes nothing.
template <class Owner, class Model, class Operation, class Finish>
void runCameraLiveTask(Owner* owner, Lifetime& lifetime, Model& model, Operation operation, Finish finish) {
    using T = AsyncResultOf<Operation>;
    auto running = model.perform(std::move(operation));
    lifetime.spawn([owner, running, finish = std::move(finish)]() mutable -> Async<void> {
        Result<T> result = co_await attempt(running);
        if constexpr (std::is_void_v<T>) {
            finish(*owner, result.error());
        } else {
            std::optional<T> value;
            if (result.ok()) {
                value = std::move(result).value();
            }
            finish(*owner, std::move(value), result.error());
        }
    });
}

// The flicker groups of the live view's drawer: detection of light-source flicker, the scan for
// high-frequency flicker (with the result applied to Tv when asked), the Tv nudges for it and
// the two anti-flicker settings. It makes the groups; the page places them.
class CameraFlickerControls : public QObject {
public:
    CameraFlickerControls(ErrorReporter& errors, std::shared_ptr<CameraModel> model,
                          QObject* parent = nullptr);
    ~CameraFlickerControls() override;

    // A chosen anti-flicker setting: its key and the value's text.
    Event<const std::string&, const std::string&> onSetting;
    // An operation changed the camera's shooting settings.
    Event<> onShootingChanged;

    CameraCapabilities capabilities;
    void refresh();
    // The camera's shooting settings.
    void update(const std::map<std::string, CameraSettingSnapshot>& settings);

    // The "Flicker" and "HF flicker" groups.
    const std::vector<QWidget*>& rows() const { return rows_; }
    const CameraFlickerFlags& flags() const { return flags_; }
    CameraButton* detectButton() const { return detectButton_; }
    Label* detectResult() const { return detectResult_; }
    CameraSettingPill* antiFlicker() const { return antiFlicker_; }
    CameraButton* hfButton() const { return hfButton_; }
    CameraSwitchRow* applySwitch() const { return applySwitch_; }
    Label* hfResult() const { return hfResult_; }
    CameraSettingPill* hfAntiFlicker() const { return hfAntiFlicker_; }
    const std::vector<CameraButton*>& nudgeButtons() const { return nudgeButtons_; }

private:
    void detect();
    void pressHf();
    void scan();
    void cancelScan();
    void nudge(CameraHfFlickerNudge step);

    ErrorReporter& errors_;
    std::shared_ptr<CameraModel> model_;
    CameraButton* detectButton_;
    Label* detectResult_;
    CameraSettingPill* antiFlicker_;
    CameraButton* hfButton_;
    CameraSwitchRow* applySwitch_;
    Label* hfResult_;
    CameraSettingPill* hfAntiFlicker_;
    std::vector<CameraButton*> nudgeButtons_;
    std::vector<QWidget*> rows_;
    std::unique_ptr<QWidget> unplaced_; // the groups until the drawer takes them
    QPointer<QWidget> flickerRow_;
    QPointer<QWidget> hfRow_;
    CameraFlickerFlags flags_;
    Lifetime lifetime_;
};

// The lens groups of the drawer: the zoom position on a slider, and the power-zoom adapter's
// hold-to-zoom buttons with its speed and speed level.
class CameraLensControls : public QObject {
public:
    CameraLensControls(ErrorReporter& errors, std::shared_ptr<CameraModel> model, QObject* parent = nullptr);
    ~CameraLensControls() override;

    CameraCapabilities capabilities;
    void refresh();
    void handle(const CameraEventNotice& event);
    void loadZoom();
    void loadPowerZoom();
    // Ends a held zoom button's hold, which stops the zoom.
    void releaseHolds();
    // The slider moved; while it is held down only the value shows.
    void slid();

    bool loaded = false;

    // The "Zoom" and "Power zoom" groups.
    const std::vector<QWidget*>& rows() const { return rows_; }
    QSlider* slider() const { return slider_; }
    Label* zoomValue() const { return zoomValue_; }
    CameraHoldButton* wide() const { return wide_; }
    CameraHoldButton* tele() const { return tele_; }
    Label* manualHint() const { return manualHint_; }
    CameraPopUp* speed() const { return speed_; }
    CameraStepper* level() const { return level_; }
    const std::optional<CameraRangeSetting>& zoom() const { return zoom_; }
    const CameraPowerZoomData& powerZoom() const { return powerZoom_; }
    bool sendingZoom() const { return sendingZoom_; }
    bool writingSetting() const { return writingSetting_; }

private:
    void drive(const std::string& direction);
    void writePowerZoomSettings(std::optional<std::string> chosenSpeed, std::optional<std::int64_t> newLevel);

    ErrorReporter& errors_;
    std::shared_ptr<CameraModel> model_;
    QSlider* slider_;
    Label* zoomValue_;
    CameraHoldButton* wide_;
    CameraHoldButton* tele_;
    Label* manualHint_;
    CameraPopUp* speed_;
    CameraStepper* level_;
    std::vector<QWidget*> rows_;
    std::unique_ptr<QWidget> unplaced_; // the groups until the drawer takes them
    QPointer<QWidget> zoomRow_;
    QPointer<QWidget> powerRow_;
    std::optional<CameraRangeSetting> zoom_;
    CameraPowerZoomData powerZoom_;
    bool sendingZoom_ = false;
    bool writingSetting_ = false;
    Lifetime lifetime_;
};

} // namespace korvane
