/*
 * Holds the latest camera reads and redraws the page from them. Full settings, extras and colour
 * temperature are read independently; each read stores its part and calls render, which draws
 * sections once the full settings are there. A write leaves the stored reads alone: it raises a
 * busy flag, runs through the model and, on success, starts the reads again. lifetime_ covers the
 * page's own tasks and event subscription, while sectionsLifetime_ covers only the controls drawn
 * last.
 */
#include "KorvaneApp/CameraScreen/CameraShootingSettingsPage.h"

#include "Concurrency/Attempt.h"
#include "Concurrency/CancellationError.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/Camera/CameraErrors.h"
#include "KorvaneApp/Camera/CameraModel.h"
#include "KorvaneApp/CameraScreen/CameraControls.h"
#include "KorvaneApp/CameraScreen/CameraFailureReport.h"
#include "KorvaneApp/CameraScreen/CameraPictureStyleSheet.h"
#include "KorvaneApp/CameraScreen/CameraPictureStyleSheetModel.h"
#include "KorvaneApp/CameraScreen/CameraShootingSettings.h"

#include <QPointer>
#include <algorithm>
#include <climits>
#include <exception>
#include <utility>
#include <vector>

namespace korvane {

CameraShootingSettingsPage::CameraShootingSettingsPage(ErrorReporter& errors,
                                                       std::shared_ptr<CameraModel> model, QWidget* parent)
    : CameraPage(parent)
    , errors_(errors)
    , model_(std::move(model)) {
    showLoading();
    // The added closure has an empty body and is there to hold the event observation for as long
    // as lifetime_ keeps it. Observing begins before the first reads, so a change announced while
    // they run still leads to a reload.
    lifetime_.add([events = model_->observeEvents(
                       [this](const CameraEventNotice& notice) { handleEvent(notice); })] {});
    loadSettings();
    loadExtras();
    loadColourTemperature();
}

CameraShootingSettingsPage::~CameraShootingSettingsPage() = default;

void CameraShootingSettingsPage::showLoading() {
    showState(makeCameraStateView(std::nullopt, "Loading shooting settings\u2026", std::nullopt, {}, true));
}

void CameraShootingSettingsPage::loadSettings() {
    lifetime_.spawn([this, service = model_->service()]() -> Async<void> {
        std::optional<CameraShootingSettingsData> read;
        std::exception_ptr failure;
        try {
            read = co_await service->session().shootingSettings();
        } catch (const CancellationError&) {
            // Cancellation is passed on so that the task ends here, without storing anything or
            // drawing.
            throw;
        } catch (...) {
            failure = std::current_exception();
        }
        if (read) {
            data_ = std::move(read);
            failure_.reset();
        } else if (!data_) {
            // An error is kept only while there is nothing to show. When a later read fails, the
            // settings read before stay on the page.
            failure_ = cameraErrorMessage(failure);
        }
        render();
    });
}

void CameraShootingSettingsPage::loadExtras() {
    lifetime_.spawn([this, service = model_->service()]() -> Async<void> {
        std::optional<CameraShootingExtrasData> read;
        try {
            read = co_await service->session().shootingExtras();
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
            // The extras read before stay.
        }
        if (read) {
            extras_ = std::move(read);
        }
        // Harmless ahead of the full settings: render returns early then, and the extras wait in
        // extras_ for the next call.
        render();
    });
}

void CameraShootingSettingsPage::loadColourTemperature() {
    lifetime_.spawn([this, service = model_->service()]() -> Async<void> {
        std::optional<CameraRangeSetting> read;
        try {
            read = co_await service->session().rangeSetting("colortemperature");
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
            // No stepper for a temperature the camera does not tell.
        }
        // Assigned even when the read failed, so an old temperature and its stepper disappear. The
        // extras, by contrast, keep their last good read.
        colorTemperature_ = std::move(read);
        render();
    });
}

// Uses an event in two ways: keys that need a fresh read start one, and values carried by the
// event are shown at once without waiting for it.
void CameraShootingSettingsPage::handleEvent(const CameraEventNotice& notice) {
    const CameraShootingReloads reloads = cameraShootingReloads(notice.changedKeys);
    if (reloads.settings) {
        loadSettings();
    }
    if (reloads.extras) {
        loadExtras();
    }
    // Before the first full read there is nothing to merge into.
    if (notice.settings.empty() || !data_) {
        return;
    }
    for (const auto& [key, snapshot] : notice.settings) {
        data_->settings.insert_or_assign(key, snapshot);
    }
    render();
}

void CameraShootingSettingsPage::render() {
    if (!data_) {
        if (!failure_) {
            // With neither settings nor an error the first read is still running, so the loading
            // view stays.
            return;
        }
        // Told only while this state shows: the next build replaces its lifetime.
        sectionsLifetime_ = std::make_unique<Lifetime>();
        auto* retry = new CameraButton("Try again", std::nullopt, PillButton::Tone::secondary);
        retry->onPress.subscribe(*sectionsLifetime_, [this] {
            // Cleared before the new read starts. Otherwise a render set off by the extras or the
            // temperature finishing meanwhile would bring the error view back over the loading
            // one.
            failure_.reset();
            showLoading();
            loadSettings();
        });
        showState(
            makeCameraStateView(std::nullopt, "Shooting settings unavailable", *failure_, {retry}, false));
        return;
    }

    CameraShootingPageState state = cameraShootingPageState(*data_, extras_, colorTemperature_);
    state.settingBusy = settingBusy_;
    state.qualityBusy = qualityBusy_;
    state.shiftBusy = shiftBusy_;
    state.overrideBusy = overrideBusy_;
    // The controls shown last tell the page, for as long as they show: those of a page replaced
    // are told nothing more, and views taken off the page that outlive it until the loop deletes
    // them tell nothing and keep nothing alive.
    CameraShootingSectionActions actions;
    sectionsLifetime_ = std::make_unique<Lifetime>();
    actions.lifetime = sectionsLifetime_.get();
    actions.writeSetting = [this](const std::string& key, CameraSettingWrite value) {
        // The operation holds the service and copies of the key and value, not the page, because
        // it may still be running after the page has closed. The other writes below do the same.
        write(Write::setting, [service = model_->service(), key, value] {
            return service->session().setSetting(key, value);
        });
    };
    actions.writeQuality = [this](std::map<CameraQualityFormat, std::string> quality) {
        write(Write::quality, [service = model_->service(), quality] {
            return service->session().setStillImageQuality(quality);
        });
    };
    actions.writeShift = [this](std::int64_t blueAmber, std::int64_t magentaGreen) {
        // The session refuses anything beyond its axes; ints hold all of them and more.
        const auto axis = [](std::int64_t value) {
            // Clamping comes before the cast, so 3000000000 becomes 2147483647 and stays out of
            // range, where a bare cast could turn it into some other number.
            return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
        };
        write(Write::shift, [service = model_->service(), ba = axis(blueAmber), mg = axis(magentaGreen)] {
            return service->session().setWhiteBalanceShift(ba, mg);
        });
    };
    actions.writeOverride = [this](bool on) {
        write(Write::modeDial,
              [service = model_->service(), on] { return service->session().setModeDialOverride(on); });
    };
    actions.adjustPictureStyle = [this] { openPictureStyle(); };

    std::vector<QWidget*> views{makeCameraPageHeader(
        "Shooting settings",
        "Settings the camera reports for the current mode. Greyed values are camera-controlled.", {})};
    for (const CameraShootingSection& section : cameraShootingSections()) {
        // A section with nothing to show comes back as nullptr and is left out.
        if (QWidget* view = makeCameraShootingSection(section, state, actions)) {
            views.push_back(view);
        }
    }
    showContent(views);
}

// Returns a reference so that write can raise and clear the flag through the same lookup. The mode
// dial case leaves the switch for the last return, which gives every path a result.
bool& CameraShootingSettingsPage::busyFlag(Write write) {
    switch (write) {
    case Write::setting:
        return settingBusy_;
    case Write::quality:
        return qualityBusy_;
    case Write::shift:
        return shiftBusy_;
    case Write::modeDial:
        break;
    }
    return overrideBusy_;
}

const char* CameraShootingSettingsPage::fallbackText(Write write) {
    switch (write) {
    case Write::setting:
        return "The camera rejected that setting";
    case Write::quality:
        return "The camera rejected that image quality";
    case Write::shift:
        return "The camera rejected that WB shift";
    case Write::modeDial:
        break;
    }
    return "Unable to change who controls the mode";
}

// Common path of all four kinds of write. The flag is raised before render, so the new controls
// are built with the busy state already set.
void CameraShootingSettingsPage::write(Write which, std::function<Async<void>()> operation) {
    busyFlag(which) = true;
    render();
    // A write goes on when the page closes; the page shows how it went while it is there.
    auto writing = model_->perform(std::move(operation));
    lifetime_.spawn([this, which, writing]() -> Async<void> {
        // attempt hands a failure back as a value, so the lines that clear the flag run after
        // success and failure alike.
        if (std::exception_ptr failure = (co_await attempt(writing)).error()) {
            reportCameraFailure(errors_, failure, fallbackText(which));
        } else {
            loadSettings();
            loadExtras();
            // The colour temperature is written as a setting, so the other kinds of write do not
            // read it again.
            if (which == Write::setting) {
                loadColourTemperature();
            }
        }
        // The reads started above are not waited for; each draws again when it finishes. After a
        // failed write this render puts the stored values back into the controls.
        busyFlag(which) = false;
        render();
    });
}

void CameraShootingSettingsPage::openPictureStyle() {
    if (!data_) {
        return;
    }
    // Looks in the merged settings, as the plan does when it decides on the button, so a style
    // known only from the extras is found too. A missing or empty style opens nothing.
    const auto settings = cameraMergedShootingSettings(*data_, extras_);
    const auto found = settings.find("picturestyle");
    if (found == settings.end()) {
        return;
    }
    const std::string style = cameraSettingText(found->second.value);
    if (style.empty()) {
        return;
    }
    // QPointer turns null when the page is destroyed, which a plain this captured in the sheet's
    // callback could not tell.
    QPointer<CameraShootingSettingsPage> self(this);
    lifetime_.spawn([this, self, style]() -> Async<void> {
        // The sheet may outlast the page: what it changed is read again only while the page is there.
        co_await CameraPictureStyleSheet::present(this, model_, style, [self] {
            if (self) {
                self->loadSettings();
            }
        });
    });
}

bool CameraShootingSettingsPage::respondsTo(const QString& name) const {
    return name == QStringLiteral("refresh:");
}

void CameraShootingSettingsPage::perform(const Command& command) {
    if (command.name != QStringLiteral("refresh:")) {
        return;
    }
    // Reads all three parts whatever has changed. The loading view is not shown, so the present
    // content stays until the reads come in.
    loadSettings();
    loadExtras();
    loadColourTemperature();
}

} // namespace korvane
