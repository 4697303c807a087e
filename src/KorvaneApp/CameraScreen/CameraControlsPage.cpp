/*
 * Shows the camera's body settings as sections of rows and writes changes back to the camera.
 * `reload` reads the data, `render` rebuilds the whole page from it, and `makeRow` connects each
 * row's events to a write. A successful write normally leads to another `reload`, so the rows show
 * what the camera reports rather than what the user entered. Rows are thrown away at each render,
 * so anything that must outlast them, such as the busy flags, the last created folder and the
 * power-off choice, is kept in the page.
 */
#include "KorvaneApp/CameraScreen/CameraControlsPage.h"

#include "Concurrency/Attempt.h"
#include "Concurrency/CancellationError.h"
#include "Concurrency/GuiThread.h"
#include "KorvaneApp/Camera/CameraErrors.h"
#include "KorvaneApp/Camera/CameraModel.h"
#include "KorvaneApp/CameraScreen/CameraControls.h"
#include "KorvaneApp/CameraScreen/CameraFailureReport.h"
#include "KorvaneApp/CameraScreen/CameraLayout.h"
#include "KorvaneApp/CameraScreen/CameraTextRows.h"
#include "KorvaneApp/Runtime/ErrorReporter.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/SwitchButton.h"
#include "UI/Label.h"
#include "UI/SystemColor.h"

#include <QPointer>
#include <QString>
#include <exception>
#include <utility>
#include <vector>

namespace korvane {

namespace {

using Kind = CameraControlRow::Kind;

// Goes through `QString` for Unicode case rules, since a bytewise conversion would miss letters
// outside ASCII. The text can grow: "ß" becomes "SS".
std::string upperCased(const std::string& text) {
    return QString::fromStdString(text).toUpper().toStdString();
}

} // namespace

CameraControlsPage::CameraControlsPage(ErrorReporter& errors, std::shared_ptr<CameraModel> model,
                                       Confirm confirm, QWidget* parent)
    : CameraPage(parent)
    , errors_(errors)
    , model_(std::move(model))
    , confirm_(std::move(confirm)) {
    // Routes commands such as `refresh:` to this page; the destructor detaches it again so that
    // none reach a destroyed page.
    CommandRouting::attach(this, this);
    reload();
}

CameraControlsPage::~CameraControlsPage() {
    CommandRouting::detach(this);
}

// Must name the same commands that `perform` handles.
bool CameraControlsPage::respondsTo(const QString& name) const {
    return name == QStringLiteral("refresh:");
}

void CameraControlsPage::perform(const Command& command) {
    if (command.name == QStringLiteral("refresh:")) {
        reload();
    }
}

// Allows one read at a time; a call during a read returns at once. The progress view appears only
// while there is no data, so a refresh leaves the present rows up until the new ones are ready.
void CameraControlsPage::reload() {
    if (loading_) {
        return;
    }
    loading_ = true;
    if (!data_) {
        showState(makeCameraStateView(std::nullopt, "Reading camera controls…", std::nullopt, {}, true));
    }
    lifetime_.spawn([this, service = model_->service()]() -> Async<void> {
        std::optional<CameraControlsData> read;
        std::exception_ptr failure;
        try {
            read = co_await service->session().controls();
        } catch (const CancellationError&) {
            // Cancellation isn't a camera failure: it leaves here before the page's members are
            // touched, and no error is shown for it.
            throw;
        } catch (...) {
            failure = std::current_exception();
        }
        // Assigned after a failure too, when `read` is empty. A failed refresh therefore drops the
        // old rows, and `render` shows the failure with its retry button instead.
        data_ = std::move(read);
        failure_ = failure ? std::optional(cameraErrorMessage(failure)) : std::nullopt;
        // Needed on success and failure alike, or the retry button's `reload` would return at its
        // first check.
        loading_ = false;
        render();
    });
}

void CameraControlsPage::render() {
    // The rows shown last only: those of a page replaced are told nothing more.
    rowsLifetime_ = std::make_unique<Lifetime>();
    if (!data_) {
        // Neither data nor failure means that the first read hasn't finished, so the progress view
        // stays.
        if (!failure_) {
            return;
        }
        auto* retry = new CameraButton("Try again", std::nullopt, PillButton::Tone::secondary);
        retry->onPress.subscribe(*rowsLifetime_, [this] { reload(); });
        showState(
            makeCameraStateView(std::nullopt, "Camera controls unavailable", *failure_, {retry}, false));
        return;
    }

    std::vector<QWidget*> views{
        makeCameraPageHeader("Camera controls", "Body settings written straight to the camera.", {})};
    // The section list is a temporary that goes away after this loop. Handlers made in `makeRow`
    // run later and so must capture copies of a row's values, never the row itself.
    for (const CameraControlSection& section : cameraControlSections(*data_, model_->state().capabilities)) {
        std::vector<QWidget*> rows;
        for (const CameraControlRow& row : section.rows) {
            rows.push_back(makeRow(row));
        }
        std::vector<QWidget*> sectionViews;
        // Matched by the exact title, so changing that text where the sections are built would
        // drop the warning without any error.
        if (section.title == "Danger zone") {
            Label* warning =
                makeCameraTextLabel("Formatting erases everything on the card, including protected photos.",
                                    Brand::textStyleFont(TextStyle::body), SystemColor::secondaryLabel());
            sectionViews.push_back(warning);
        }
        sectionViews.push_back(new CameraCardView(rows, QMarginsF(14, 4, 14, 4)));
        views.push_back(makeCameraSection(section.title, sectionViews, 10));
    }
    showContent(views);
}

// Builds one row's widget and ties its handlers to `rowsLifetime_`, which `render` must have
// created beforehand. An identity row has to carry `field` and a file name row `part`, as both are
// dereferenced unchecked.
QWidget* CameraControlsPage::makeRow(const CameraControlRow& row) {
    auto service = model_->service();
    switch (row.kind) {
    case Kind::identity: {
        const CameraIdentityField field = *row.field;
        const std::string title = row.title;
        auto* edit = new CameraTextRow(row.title, row.text, nullptr, nullptr, true);
        edit->onSave.subscribe(*rowsLifetime_, [this, service, field](const std::string& value) {
            // The operation gets its own copy of `value`, because the handler's argument is a
            // reference and the write can outlast the call.
            write([service, field,
                   value] { return service->session().setText(CameraControlText::identity(field), value); },
                  "The camera rejected that value");
        });
        edit->onClear.subscribe(*rowsLifetime_, [this, service, field, title] {
            // The clearing runs in the sheet, which stays up when the page closes.
            ask(clearIdentityConfirmation(title),
                [page = QPointer<CameraControlsPage>(this), service, field]() -> Async<void> {
                    co_await service->session().clearIdentity(field);
                    // The page may be destroyed while the clearing is awaited; the `QPointer` is
                    // then null and the reload is skipped. For the same reason the action captures
                    // `service` and not `this`.
                    if (page) {
                        page->reload();
                    }
                });
        });
        return edit;
    }
    case Kind::clock: {
        auto* sync = new CameraButton("Sync from this computer", std::nullopt, PillButton::Tone::secondary);
        sync->onPress.subscribe(*rowsLifetime_, [this, service] {
            write([service] { return service->session().syncClock(); }, "Unable to set the camera clock");
        });
        return makeCameraRow(row.title, {makeCameraValueLabel(row.text), sync});
    }
    case Kind::choice:
        return makeChoice(row);
    case Kind::fixedValue:
        return makeCameraRow(row.title, {makeCameraValueLabel(row.text)});
    case Kind::createFolder: {
        // Both values live in the page, so a row rebuilt during or after a creation still gets the
        // current state.
        auto* folder = new CameraCreateFolderRow(created_, creating_);
        folder->onCreate.subscribe(*rowsLifetime_, [this](const std::string& name) { createFolder(name); });
        return folder;
    }
    case Kind::fileName: {
        const CameraFileNamePart part = *row.part;
        const std::string hint = row.hint;
        // The check gives no value for accepted text and the row's hint for anything else. `part`
        // and `hint` are copied because the check runs after this row description is gone.
        auto* edit = new CameraTextRow(row.title, row.text, upperCased,
                                       [part, hint](const std::string& text) -> std::optional<std::string> {
                                           if (accepts(part, text)) {
                                               return std::nullopt;
                                           }
                                           return hint;
                                       });
        edit->onSave.subscribe(*rowsLifetime_, [this, service, part](const std::string& value) {
            write([service, part,
                   value] { return service->session().setText(CameraControlText::fileName(part), value); },
                  "The camera rejected that value");
        });
        return edit;
    }
    case Kind::stepper: {
        auto* stepper = new CameraStepper(row.title);
        // The flag is read once, when the row is built, so a later change to it reaches the
        // stepper through the next render.
        stepper->setBusy(settingBusy_);
        stepper->setSetting(row.range);
        stepper->setContentsMargins(0, 6, 0, 6);
        const std::string key = row.key;
        stepper->onChange.subscribe(*rowsLifetime_, [this, key](std::int64_t value) {
            writeSetting(key, CameraSettingWrite::number(value));
        });
        return stepper;
    }
    case Kind::sensorCleaning: {
        auto* turnOff = new CameraSwitchRow("Turn off afterwards", powerOffAfterCleaning_);
        // Just remembers the choice; nothing is sent to the camera until "Clean now" is pressed
        // and `cleanSensor` reads it.
        turnOff->onChange.subscribe(*rowsLifetime_, [this](bool on) { powerOffAfterCleaning_ = on; });
        auto* clean = new CameraButton("Clean now", std::nullopt, PillButton::Tone::secondary);
        clean->onPress.subscribe(*rowsLifetime_, [this] { cleanSensor(); });
        return makeCameraRow(row.title, {turnOff, clean});
    }
    case Kind::formatCard: {
        const std::string card = row.key;
        auto* format = new CameraButton("Format", std::nullopt, PillButton::Tone::destructive);
        format->onPress.subscribe(*rowsLifetime_, [this, service, card] {
            // The format runs in the sheet, which stays up when the page closes.
            ask(formatCardConfirmation(card),
                [page = QPointer<CameraControlsPage>(this), service, card]() -> Async<void> {
                    // If formatting throws, the reload below is skipped and the error goes to
                    // whoever awaits the action.
                    co_await service->session().formatCard(card);
                    if (page) {
                        page->reload();
                    }
                });
        });
        return makeCameraRow(row.title, {format});
    }
    }
    // A kind that no case returns for still gets a row with its title.
    return makeCameraRow(row.title, {});
}

// No title function is passed, so the pop-up shows the raw values. `row.text` is the current
// value, and it is added to the list when the camera reports one that isn't among `row.values`.
QWidget* CameraControlsPage::makeChoice(const CameraControlRow& row) {
    auto* popUp = new CameraPopUp(row.title);
    popUp->update(row.values, row.text);
    const std::string key = row.key;
    popUp->onChoose.subscribe(*rowsLifetime_, [this, key](const std::string& value) {
        writeSetting(key, CameraSettingWrite::string(value));
    });
    return makeCameraRow(row.title, {popUp});
}

// Splits the work in two: the model runs the operation, and a task in the page's lifetime waits
// for the outcome. On failure the error is reported with `fallback` and the rows stay as they are,
// without a render.
void CameraControlsPage::write(std::function<Async<void>()> operation, std::string fallback) {
    // A write goes on when the page closes; the page shows how it went while it is there.
    auto writing = model_->perform(std::move(operation));
    lifetime_.spawn([this, writing, fallback = std::move(fallback)]() -> Async<void> {
        if (std::exception_ptr failure = (co_await attempt(writing)).error()) {
            reportCameraFailure(errors_, failure, fallback);
        } else {
            reload();
        }
    });
}

// Used by steppers with numbers and by pop-ups with strings. Unlike `write`, it marks settings
// busy and renders after a failure.
void CameraControlsPage::writeSetting(const std::string& key, CameraSettingWrite value) {
    settingBusy_ = true;
    auto writing = model_->perform(
        [service = model_->service(), key, value] { return service->session().setSetting(key, value); });
    lifetime_.spawn([this, writing]() -> Async<void> {
        std::exception_ptr failure = (co_await attempt(writing)).error();
        // Cleared before either path renders, so the new steppers aren't built disabled.
        settingBusy_ = false;
        if (!failure) {
            reload();
            co_return;
        }
        reportCameraFailure(errors_, failure, "The camera rejected that setting");
        // Rebuilds from the unchanged `data_`, which puts a refused choice back: if the camera has
        // "200" and refuses "400", the pop-up shows "200" again.
        render();
    });
}

// Follows the same pattern with a flag of its own, so creating a folder doesn't disable the
// steppers.
void CameraControlsPage::createFolder(const std::string& name) {
    creating_ = true;
    auto creating = model_->perform(
        [service = model_->service(), name] { return service->session().createDirectory(name); });
    lifetime_.spawn([this, creating]() -> Async<void> {
        Result<std::string> made = co_await attempt(creating);
        creating_ = false;
        if (made.ok()) {
            // Takes the text returned by the call, not the requested name, and is set before
            // `reload` so that the rebuilt row receives it. A failure leaves the earlier value in
            // place.
            created_ = std::move(made).value();
            reload();
            co_return;
        }
        reportCameraFailure(errors_, made.error(), "The camera could not create that folder");
        render();
    });
}

void CameraControlsPage::ask(CameraConfirmation question, std::function<Async<void>()> action) {
    // Without a confirm function the action is dropped, not run unasked: clearing, formatting and
    // cleaning with power-off all depend on this.
    if (!confirm_) {
        return;
    }
    // The action runs in the sheet, which stays up when the page closes.
    lifetime_.spawn([this, question = std::move(question), action = std::move(action)]() -> Async<void> {
        co_await confirm_(this, question, action);
    });
}

void CameraControlsPage::cleanSensor() {
    auto service = model_->service();
    // Plain cleaning goes through `write` and reloads afterwards. Turning the camera off needs a
    // confirmation first, and its action captures just `service`, so it doesn't depend on the
    // page.
    if (!powerOffAfterCleaning_) {
        write([service] { return service->session().cleanSensor(false); }, "Unable to start sensor cleaning");
        return;
    }
    // The camera turns itself off afterwards, which ends the connection: nothing to read again.
    ask(cleanAndTurnOffConfirmation(),
        [service]() -> Async<void> { co_await service->session().cleanSensor(true); });
}

} // namespace korvane
