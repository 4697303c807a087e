#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Lifetime.h"
#include "KorvaneApp/Camera/CameraAlbumTypes.h"
#include "KorvaneApp/Camera/CameraSessionTypes.h"
#include "KorvaneApp/Camera/CameraSettingsTypes.h"
#include "KorvaneApp/CameraScreen/CameraPresentation.h"

#include <QPointer>
#include <QWidget>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QVBoxLayout;
class QWindow;

namespace korvane {

class CameraButton;
class CameraChoiceStepper;
class CameraFactRow;
class CameraFlickerControls;
class CameraHoldButton;
class CameraLensControls;
class CameraLiveViewStage;
class CameraModel;
class CameraService;
class CameraPlainButton;
class CameraReadout;
class CameraSwitchRow;
class CameraToggleButton;
class ErrorReporter;
class PageScrollView;
class SegmentedPicker;
struct CameraEventNotice;

// The live view: the camera's picture on the stage with the exposure readouts, the shutter,
// "Hold focus" and the record button under it, and the inspector beside it with the main
// shooting settings, the live-view options and a drawer of further controls. The picture
// streams exactly while the page is shown in an exposed window that is not minimised; leaving,
// hiding or minimising stops it and lets go of a held shutter. Every action is one camera
// operation; a failure is reported with its action's text and the controls show the camera's
// state again.
class CameraLiveViewPage : public QWidget {
public:
    CameraLiveViewPage(ErrorReporter& errors, std::shared_ptr<CameraModel> model, QWidget* parent = nullptr);
    ~CameraLiveViewPage() override;

    // The camera's capabilities, none counting as all false.
    CameraCapabilities capabilities() const;

    void render();
    void refreshSettings();
    void handleEvent(const CameraEventNotice& event);
    void loadShootingSettings();
    void writeSetting(const std::string& key, const std::string& value);
    void handlePick(int x, int y);
    // Starts or stops live view; `force` restarts a running stream.
    void setRunning(bool start, bool force);
    // Tells the model the stage's size on the screen and the screen's rate, which frames are
    // decoded at.
    void tellFrameShown();
    void syncVisibility();
    // Whether the page is on screen now: shown, in an exposed window that is not minimised.
    bool onScreen() const;

    void toggleRecording();
    void chooseTapMode();
    void toggleMore();
    void openAllSettings();
    void chooseSize();
    void setOverlays(bool on);

    CameraLiveViewStage* stage() const { return stage_; }
    const std::map<std::string, CameraChoiceStepper*>& steppers() const { return steppers_; }
    const std::map<std::string, CameraFactRow*>& facts() const { return facts_; }
    // The "Shooting settings" heading, hidden while the camera reports none of the section's
    // settings.
    QWidget* settingsHeading() const { return settingsHeading_; }
    const std::map<std::string, CameraReadout*>& readouts() const { return readouts_; }
    CameraHoldButton* shutter() const { return shutter_; }
    CameraToggleButton* afLock() const { return afLock_; }
    CameraPlainButton* recordButton() const { return recordButton_; }
    CameraPlainButton* allSettings() const { return allSettings_; }
    CameraSwitchRow* overlaysRow() const { return overlaysRow_; }
    CameraSwitchRow* movieModeRow() const { return movieModeRow_; }
    SegmentedPicker* tapControl() const { return tapControl_; }
    QWidget* tapRow() const { return tapRow_; }
    CameraPlainButton* moreButton() const { return moreButton_; }
    QWidget* drawer() const { return drawer_; }
    CameraFlickerControls* flicker() const { return flicker_; }
    CameraLensControls* lens() const { return lens_; }
    SegmentedPicker* sizeControl() const { return sizeControl_; }
    PageScrollView* inspector() const { return inspector_; }
    const std::map<std::string, CameraSettingSnapshot>& settings() const { return settings_; }
    bool running() const { return running_; }
    CameraLiveViewSize size() const { return size_; }
    bool overlays() const { return overlays_; }
    bool showPro() const { return showPro_; }
    CameraPresentation::TapMode tapPreference() const { return tapPreference_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* makeColumn();
    QWidget* makeBottomBar();
    PageScrollView* makeInspector();
    // The inspector's parts: the main shooting settings, the live-view options and the row that
    // opens the drawer of further controls.
    void addSettingsSection(QVBoxLayout* stack);
    void addLiveViewOptions(QVBoxLayout* stack);
    QWidget* makeMoreRow();
    void configureControls();
    void buildDrawer();
    void runCameraAction(std::string failure, std::function<Async<void>(CameraService&)> operation);
    void sendShutter(CameraShutterAction action);
    void report(const std::exception_ptr& failure, const std::string& fallback);
    void releaseShutter();
    void watchWindow();
    void disappear();

    ErrorReporter& errors_;
    std::shared_ptr<CameraModel> model_;
    CameraLiveViewStage* stage_;
    std::map<std::string, CameraChoiceStepper*> steppers_;
    std::map<std::string, CameraFactRow*> facts_;
    std::map<std::string, CameraReadout*> readouts_;
    // The section's heading, the rule between its steppers and its facts, and the facts: shown
    // only for what the camera reports.
    QWidget* settingsHeading_ = nullptr;
    QWidget* settingsRule_ = nullptr;
    QWidget* factStack_ = nullptr;
    CameraHoldButton* shutter_;
    CameraToggleButton* afLock_;
    CameraPlainButton* recordButton_;
    CameraPlainButton* allSettings_;
    CameraSwitchRow* overlaysRow_;
    CameraSwitchRow* movieModeRow_;
    SegmentedPicker* tapControl_;
    QWidget* tapRow_ = nullptr;
    CameraPlainButton* moreButton_;
    QWidget* drawer_;
    QVBoxLayout* drawerLayout_;
    CameraFlickerControls* flicker_;
    CameraLensControls* lens_;
    SegmentedPicker* sizeControl_;
    PageScrollView* inspector_ = nullptr;
    std::map<std::string, CameraSettingSnapshot> settings_;
    std::optional<CameraRecordable> recordable_;
    CameraPresentation::TapMode tapPreference_ = CameraPresentation::TapMode::focus;
    CameraLiveViewSize size_ = CameraLiveViewSize::medium;
    bool overlays_ = true;
    bool showPro_ = false;
    bool running_ = false;
    bool drawerBuilt_ = false;
    QPointer<QWidget> watchedWindow_;
    QPointer<QWindow> watchedHandle_;
    Lifetime lifetime_;
};

} // namespace korvane
