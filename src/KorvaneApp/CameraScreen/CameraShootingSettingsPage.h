#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Lifetime.h"
#include "KorvaneApp/Camera/CameraSettingsTypes.h"
#include "KorvaneApp/CameraScreen/CameraPage.h"
#include "UI/CommandRouting.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace korvane {

class CameraModel;
class ErrorReporter;
struct CameraEventNotice;

// The shooting settings the camera reports for its current mode, in seven sections, each change
// written straight to the camera. The page reads the camera afresh when it is made, follows the
// camera's events while it lives, and reads again after every change the camera took. Its picture
// style opens in the picture-style sheet. GUI thread only.
class CameraShootingSettingsPage : public CameraPage, public CommandResponder {
public:
    CameraShootingSettingsPage(ErrorReporter& errors, std::shared_ptr<CameraModel> model,
                               QWidget* parent = nullptr);
    ~CameraShootingSettingsPage() override;

    // The three reads, each on its own: the full settings, the extras and the colour temperature.
    void loadSettings();
    void loadExtras();
    void loadColourTemperature();
    void render();
    void handleEvent(const CameraEventNotice& notice);

    // The Refresh command ("refresh:") reads everything again without the loading state.
    bool respondsTo(const QString& name) const override;
    void perform(const Command& command) override;

    const std::optional<CameraShootingSettingsData>& data() const { return data_; }
    const std::optional<CameraShootingExtrasData>& extras() const { return extras_; }
    const std::optional<CameraRangeSetting>& colorTemperature() const { return colorTemperature_; }
    const std::optional<std::string>& failure() const { return failure_; }
    bool settingBusy() const { return settingBusy_; }
    bool qualityBusy() const { return qualityBusy_; }
    bool shiftBusy() const { return shiftBusy_; }
    bool overrideBusy() const { return overrideBusy_; }

private:
    enum class Write { setting, quality, shift, modeDial };

    void showLoading();
    bool& busyFlag(Write write);
    // What the user reads of a failed write whose error has no text of its own.
    static const char* fallbackText(Write write);
    // Sets the write's flag, runs it, reads again on success or reports the failure, then clears
    // the flag; every step renders.
    void write(Write write, std::function<Async<void>()> operation);
    void openPictureStyle();

    ErrorReporter& errors_;
    std::shared_ptr<CameraModel> model_;
    std::optional<CameraShootingSettingsData> data_;
    std::optional<CameraShootingExtrasData> extras_;
    std::optional<CameraRangeSetting> colorTemperature_;
    std::optional<std::string> failure_;
    bool settingBusy_ = false;
    bool qualityBusy_ = false;
    bool shiftBusy_ = false;
    bool overrideBusy_ = false;
    std::unique_ptr<Lifetime> sectionsLifetime_;
    Lifetime lifetime_;
};

} // namespace korvane
