#pragma once

#include "Concurrency/Lifetime.h"
#include "KorvaneApp/Camera/CameraRequestValidation.h"
#include "KorvaneApp/Camera/CameraSessionTypes.h"
#include "KorvaneApp/CameraScreen/CameraPage.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;

namespace korvane {

class CameraButton;
class CameraCardView;
class CameraModel;
class CameraNoticeView;
class CameraSwitchRow;
class ErrorReporter;
class Label;

// One row of the found or remembered cameras: a camera symbol, the title over its detail, and the
// row's buttons at the end.
class CameraCameraRow : public QWidget {
public:
    CameraCameraRow(const std::string& title, const std::string& detail,
                    const std::vector<QWidget*>& controls, QWidget* parent = nullptr);
};

// What the camera screen shows while no camera is connected: the cameras a network search found,
// a form for a camera's address and login, and the cameras connected before. It collects input and
// starts the session's operations; what it shows comes from the model's published state.
class CameraConnectPage : public CameraPage {
public:
    CameraConnectPage(ErrorReporter& errors, std::shared_ptr<CameraModel> model, QWidget* parent = nullptr);
    ~CameraConnectPage() override;

    double maxContentWidth() const override { return 760; }

    void render();
    void submit();
    void toggleSearch();
    void tlsChanged(bool on);
    void connectFound(const FoundCamera& camera);
    void connectSaved(const SavedCameraConnection& camera);
    void forget(const SavedCameraConnection& camera);

    bool busy() const { return busy_; }
    QLineEdit* hostField() const { return hostField_; }
    QLineEdit* portField() const { return portField_; }
    QLineEdit* usernameField() const { return usernameField_; }
    QLineEdit* passwordField() const { return passwordField_; }
    CameraSwitchRow* tlsSwitch() const { return tlsSwitch_; }
    CameraSwitchRow* rememberSwitch() const { return rememberSwitch_; }
    CameraButton* connectButton() const { return connectButton_; }
    CameraButton* searchButton() const { return searchButton_; }
    CameraNoticeView* notice() const { return notice_; }
    CameraCardView* discoveredCard() const { return discoveredCard_; }
    Label* discoveryHint() const { return discoveryHint_; }
    CameraCardView* savedCard() const { return savedCard_; }
    QWidget* savedSection() const { return savedSection_; }

private:
    void filterPort();
    void startConnect(CameraConnectRequest request);
    QWidget* makeAddressForm();
    QWidget* foundRow(const FoundCamera& camera, bool connecting);
    QWidget* savedRow(const SavedCameraConnection& camera, bool connecting);

    ErrorReporter& errors_;
    std::shared_ptr<CameraModel> model_;
    bool busy_ = false;
    QLineEdit* hostField_;
    QLineEdit* portField_;
    CameraSwitchRow* tlsSwitch_;
    QLineEdit* usernameField_;
    QLineEdit* passwordField_;
    CameraSwitchRow* rememberSwitch_;
    CameraButton* connectButton_;
    CameraButton* searchButton_;
    CameraNoticeView* notice_;
    CameraCardView* discoveredCard_;
    Label* discoveryHint_;
    CameraCardView* savedCard_;
    QWidget* findSection_ = nullptr;
    QWidget* addressSection_ = nullptr;
    QWidget* savedSection_ = nullptr;
    std::optional<std::vector<FoundCamera>> lastDiscovered_;
    std::optional<std::vector<SavedCameraConnection>> lastSaved_;
    std::optional<bool> lastConnecting_;
    std::unique_ptr<Lifetime> foundRowsLifetime_;
    std::unique_ptr<Lifetime> savedRowsLifetime_;
    Lifetime lifetime_;
};

} // namespace korvane
