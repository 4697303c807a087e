/*
 * Builds the General tab's controls once and keeps them in step with the preferences and the
 * update controller. A control's callback writes to the model, and refresh(), run through the
 * observation that build() sets up last, copies the model's state back into the controls. Opening
 * at login takes its own path, since that change can throw and the switch must then return to the
 * stored state. Callbacks hold a QPointer to the pane and do nothing once it is gone.
 */
#include "KorvaneApp/Settings/GeneralSettingsPane.h"

#include "KorvaneApp/Runtime/AppInformation.h"
#include "KorvaneApp/Runtime/DescribeError.h"
#include "KorvaneApp/Runtime/ErrorReporter.h"
#include "KorvaneApp/Runtime/Preferences.h"
#include "KorvaneApp/Runtime/ThisComputerPreferences.h"
#include "KorvaneApp/Settings/SettingsHost.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/SegmentedPicker.h"

#include <QHBoxLayout>
#include <QPointer>
#include <array>

namespace korvane {

namespace {

// The order must match the titles given to the picker in build(), because a segment's index is
// used directly as an index here: segment 2, "Dark", is appearances[2].
constexpr std::array<AppearancePreference, 3> appearances{
    AppearancePreference::system, AppearancePreference::light, AppearancePreference::dark};

} // namespace

// The pane keeps only a reference to thisComputer, which must therefore outlive it. The update
// controller is shared and may be null; refresh() then shows the disabled status.
GeneralSettingsPane::GeneralSettingsPane(std::shared_ptr<SettingsHost> host,
                                         std::shared_ptr<UpdateController> updates,
                                         ThisComputerPreferences& thisComputer)
    : SettingsPage(std::move(host))
    , updates_(std::move(updates))
    , thisComputer_(thisComputer) {
    setTitle("General");
}

std::string GeneralSettingsPane::updateStatusText(const UpdateController::Status& status) {
    std::string text = status.text();
    if (status.kind == UpdateController::Status::Kind::failed) {
        text += " — " + status.payload;
    }
    return text;
}

// Both conditions count: with canCheck true, a status of checking still gives false, so a second
// check can't be started from the button.
bool GeneralSettingsPane::checkEnabled(const UpdateController::Status& status, bool canCheck) {
    return canCheck && status.kind != UpdateController::Status::Kind::checking;
}

void GeneralSettingsPane::build() {
    QPointer<GeneralSettingsPane> weak(this);
    theme_ = new SegmentedPicker({"System", "Light", "Dark"}, SegmentedPicker::TrackingMode::selectOne,
                                 [weak](SegmentedPicker& picker) {
                                     const int index = picker.selectedSegment();
                                     // The range check keeps an index outside the array, such as a
                                     // negative one, from reaching appearances.
                                     if (weak && index >= 0 && index < static_cast<int>(appearances.size())) {
                                         weak->host()->preferences().setAppearance(appearances[index]);
                                     }
                                 });
    theme_->setAccessibleName(QStringLiteral("Theme"));
    addCard("Appearance",
            {new SettingsRow("Theme", "System follows your computer’s light and dark appearance", theme_)},
            std::nullopt);

    // Makes a switch whose callback calls the given setter. The inner lambda copies the guard and
    // the member pointer, because it outlives this call of build().
    auto preferenceSwitch = [&](const std::string& title, void (ThisComputerPreferences::*set)(bool)) {
        return new SettingsSwitch(title, [weak, set](bool on) {
            if (weak) {
                (weak->thisComputer_.*set)(on);
            }
        });
    };
    // This switch doesn't use the helper above: its setter may throw, and setOpensAtLogin() of the
    // pane catches that.
    openAtLogin_ = new SettingsSwitch("Open at login", [weak](bool on) {
        if (weak) {
            weak->setOpensAtLogin(on);
        }
    });
    trayIcon_ = preferenceSwitch("Show in the system tray", &ThisComputerPreferences::setShowsTrayIcon);
    uploadIsland_ = preferenceSwitch("Show progress at the top of the screen",
                                     &ThisComputerPreferences::setShowsUploadIsland);
    launcherProgress_ = preferenceSwitch("Show progress on the launcher icon",
                                         &ThisComputerPreferences::setShowsLauncherProgress);
    addCard("Korvane on this computer",
            {new SettingsRow("Open at login", "Keeps uploads and the camera ready", openAtLogin_),
             new SettingsRow("Show in the system tray", "Upload progress and quick actions", trayIcon_),
             new SettingsRow("Show progress at the top of the screen", "Hover to see what is uploading",
                             uploadIsland_),
             new SettingsRow("Show progress on the launcher icon", "And a badge when files need attention",
                             launcherProgress_)},
            "Korvane keeps running when you close its window, so uploads keep going. Quit it from the system "
            "tray "
            "or the launcher.");

    version_ = makeMonospacedLabel("Korvane " + appVersion() + " (" + appBuildNumber() + ")",
                                   Brand::inkSecondary(), 12);
    updateStatus_ = makeFootnoteLabel({});
    updateStatus_->setAlignment(Label::Alignment::trailing);
    checkForUpdates_ = new SettingsButton("Check for Updates…", false, [weak] {
        // The controller is tested at the click, as the pane can exist without one.
        if (weak && weak->updates_) {
            weak->updates_->checkForUpdates();
        }
    });
    // The layout makes the label, status and button children of this widget, so they are deleted
    // with it. The stretch between them pushes the status and the button to the trailing edge.
    auto* line = new QWidget;
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(4, 4, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(version_, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    layout->addWidget(updateStatus_, 0, Qt::AlignVCenter);
    layout->addWidget(checkForUpdates_, 0, Qt::AlignVCenter);
    stack()->addWidget(line);

    // This comes last because refresh() uses the controls without null checks, so all of them must
    // exist before it can run.
    observing_.emplace([weak] {
        if (weak) {
            weak->refresh();
        }
    });
}

void GeneralSettingsPane::refresh() {
    const AppearancePreference appearance = host()->preferences().appearance();
    // Index 0, "System", stands if the stored appearance matches no entry.
    int index = 0;
    for (std::size_t i = 0; i < appearances.size(); ++i) {
        if (appearances[i] == appearance) {
            index = static_cast<int>(i);
        }
    }
    // The picker is written only when its selection differs, so a refresh that follows the user's
    // own choice leaves it alone.
    if (theme_->selectedSegment() != index) {
        theme_->setSelectedSegment(index);
    }
    openAtLogin_->setOn(thisComputer_.opensAtLogin());
    trayIcon_->setOn(thisComputer_.showsTrayIcon());
    uploadIsland_->setOn(thisComputer_.showsUploadIsland());
    launcherProgress_->setOn(thisComputer_.showsLauncherProgress());
    if (updates_) {
        updateStatus_->setText(updateStatusText(updates_->status()));
        checkForUpdates_->setEnabled(checkEnabled(updates_->status(), updates_->canCheck()));
    } else {
        // Without a controller the text comes from a temporary disabled status, so the wording
        // still has its single source in Status::text().
        updateStatus_->setText(UpdateController::Status{UpdateController::Status::Kind::disabled, {}}.text());
        checkForUpdates_->setEnabled(false);
    }
}

// Applies the user's choice and lets no exception escape into the switch's callback. On failure
// the switch already shows the new position, so it is set back from the stored value before the
// error is reported with a message that fits the direction of the change.
void GeneralSettingsPane::setOpensAtLogin(bool on) {
    try {
        thisComputer_.setOpensAtLogin(on);
    } catch (...) {
        // The exception is taken first, while the handler is active, and is then used both for the
        // report and for its description.
        const std::exception_ptr error = std::current_exception();
        openAtLogin_->setOn(thisComputer_.opensAtLogin());
        host()->errors().report(error,
                                describeError(error, on ? "Couldn’t add Korvane to your login items"
                                                        : "Couldn’t remove Korvane from your login items"),
                                ErrorCenter::Scope::app);
    }
}

// Only the model is asked to refresh here. No control is touched, so a changed value reaches the
// switch through refresh().
void GeneralSettingsPane::aboutToShow() {
    thisComputer_.refreshOpensAtLogin();
}

} // namespace korvane
