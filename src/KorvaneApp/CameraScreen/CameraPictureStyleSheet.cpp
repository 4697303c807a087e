/*
 * Edits one picture style in a dialog whose rows are rebuilt from a single state object. load()
 * reads the style into that state and render() turns it into rows; slider and pop-up edits go back
 * into the state's draft without a rebuild. Apply sends the draft and closes on success, while a
 * new base or a reset drops the draft and reads the style again. Writes by Apply and the base
 * pop-up raise the state's busy flag, and updateButtons() must follow a change of state for the
 * footer to match it.
 */
#include "KorvaneApp/CameraScreen/CameraPictureStyleSheet.h"

#include "Concurrency/Attempt.h"
#include "Concurrency/CancellationError.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/Camera/CameraErrors.h"
#include "KorvaneApp/Camera/CameraModel.h"
#include "KorvaneApp/CameraScreen/CameraControls.h"
#include "KorvaneApp/CameraScreen/CameraLayout.h"
#include "KorvaneApp/CameraScreen/CameraSheets.h"
#include "KorvaneApp/CameraScreen/CameraSlider.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/PinLayout.h"
#include "UI/Accessibility.h"
#include "UI/Label.h"
#include "UI/Sheets.h"
#include "UI/SystemColor.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <exception>
#include <utility>

namespace korvane {

namespace {

Label* secondaryText(const std::string& text) {
    return makeCameraTextLabel(text, Brand::textStyleFont(TextStyle::body), SystemColor::secondaryLabel());
}

// Gives back a container without a parent and, through `layout`, the box inside it. The container
// owns its layout; the caller has to place the container in another layout or widget.
QWidget* stack(QBoxLayout::Direction direction, int spacing, QBoxLayout** layout) {
    auto* view = new QWidget();
    auto* box = new QBoxLayout(direction, view);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(spacing);
    *layout = box;
    return view;
}

} // namespace

Async<void> CameraPictureStyleSheet::present(QWidget* from, std::shared_ptr<CameraModel> model,
                                             std::string style, std::function<void()> onChange) {
    GuiThread::assertIsolated();
    // The dialog's result is dropped: what happened reaches the caller through `onChange`, not
    // through this coroutine.
    auto* sheet = new CameraPictureStyleSheet(std::move(model), std::move(style), std::move(onChange));
    (void)co_await runSheet(sheet, from ? from->window() : nullptr);
}

CameraPictureStyleSheet::CameraPictureStyleSheet(std::shared_ptr<CameraModel> model, std::string style,
                                                 std::function<void()> onChange, QWidget* parent)
    : QDialog(parent)
    , model_(std::move(model))
    , style_(std::move(style))
    , onChange_(std::move(onChange))
    , body_(new QWidget())
    , resetButton_(new CameraButton("Reset to defaults", std::nullopt, PillButton::Tone::secondary))
    , cancelButton_(new CameraButton("Cancel", std::nullopt, PillButton::Tone::secondary))
    , applyButton_(new CameraButton("Apply", std::nullopt, PillButton::Tone::primary)) {
    setObjectName(QStringLiteral("CameraPictureStyleSheet"));
    const std::string heading = "Adjust " + style_;
    setWindowTitle(QString::fromStdString(heading));
    // bodyLayout() casts to this layout type without a check, so the body has to keep a
    // QVBoxLayout.
    auto* bodyLayout = new QVBoxLayout(body_);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(10);

    resetButton_->onPress.subscribe(lifetime_, [this] { reset(); });
    cancelButton_->onPress.subscribe(lifetime_, [this] { reject(); });
    applyButton_->onPress.subscribe(lifetime_, [this] { apply(); });

    QBoxLayout* footerLayout = nullptr;
    QWidget* footer = stack(QBoxLayout::LeftToRight, 8, &footerLayout);
    footerLayout->addWidget(resetButton_, 0, Qt::AlignVCenter);
    // The stretch takes the spare width, keeping Reset at the left and the other two at the right.
    footerLayout->addWidget(makeCameraFlexibleSpace(), 1);
    footerLayout->addWidget(cancelButton_, 0, Qt::AlignVCenter);
    footerLayout->addWidget(applyButton_, 0, Qt::AlignVCenter);

    QBoxLayout* mainLayout = nullptr;
    QWidget* main = stack(QBoxLayout::TopToBottom, 16, &mainLayout);
    mainLayout->addWidget(
        makeCameraTextLabel(heading, Brand::textStyleFont(TextStyle::headline), SystemColor::label()));
    mainLayout->addWidget(body_);
    mainLayout->addWidget(footer);
    pinSubview(this, main, 20, 20, 18, 20);
    setFixedWidth(440);
    setAccessibleName(QString::fromStdString(heading));
    Accessibility::setTraits(this, {.role = QAccessible::Dialog, .label = [heading] { return heading; }});

    // Needs the body's layout and the three buttons, so it comes after they are set up. It also
    // gives the body its first content before the read has finished.
    render();
    load();
}

CameraPictureStyleSheet::~CameraPictureStyleSheet() = default;

QVBoxLayout* CameraPictureStyleSheet::bodyLayout() const {
    return static_cast<QVBoxLayout*>(body_->layout());
}

void CameraPictureStyleSheet::load() {
    // The service and the style name are captured as values, so the read does not look them up
    // again through the sheet.
    lifetime_.spawn([this, service = model_->service(), style = style_]() -> Async<void> {
        std::optional<CameraPictureStyleDetail> read;
        std::exception_ptr failure;
        try {
            read = co_await service->session().pictureStyle(style);
        } catch (const CancellationError&) {
            // Cancellation is no failure to show: passing it on skips the state changes and the
            // render below.
            throw;
        } catch (...) {
            // The exception is kept and handled after the block, so success and failure share the
            // one render() at the end.
            failure = std::current_exception();
        }
        if (read) {
            state_.detail = std::move(read);
            state_.loadError.reset();
        } else {
            // An earlier detail is left in place, so a failed second read shows its error above
            // the rows already known.
            state_.loadError = cameraErrorMessage(failure);
        }
        render();
    });
}

void CameraPictureStyleSheet::render() {
    QVBoxLayout* layout = bodyLayout();
    // takeAt() unlinks an item without deleting it, and deleting a widget's item leaves the widget
    // alive. Both therefore need handling here: the widget is retired and the item is deleted.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            retireCameraView(old, {});
        }
        delete item;
    }
    std::vector<QWidget*> rows;
    // The rows shown last only: those retired are told nothing more.
    rowsLifetime_ = std::make_unique<Lifetime>();
    if (state_.loadError) {
        QBoxLayout* errorLayout = nullptr;
        QWidget* failure = stack(QBoxLayout::TopToBottom, 6, &errorLayout);
        errorLayout->addWidget(new CameraNoticeView(*state_.loadError));
        auto* retry = new CameraButton("Try again", std::nullopt, PillButton::Tone::secondary);
        retry->onPress.subscribe(*rowsLifetime_, [this] {
            state_.loadError.reset();
            render();
            load();
        });
        retry->setControlSize(ControlSize::small);
        errorLayout->addWidget(retry, 0, Qt::AlignLeft);
        rows.push_back(failure);
    }
    if (state_.actionError) {
        rows.push_back(new CameraNoticeView(*state_.actionError));
    }
    if (state_.showsLoading()) {
        rows.push_back(secondaryText("Loading parameters\u2026"));
    }
    // Errors and the loading text stand above and do not depend on a detail; the rows below need
    // one.
    if (state_.detail) {
        if (state_.showsNoParameters()) {
            rows.push_back(secondaryText("This style has no adjustable parameters."));
        }
        if (const auto base = state_.baseRow()) {
            rows.push_back(baseRow(*base));
        }
        for (const CameraStyleParameterRow& row : state_.parameterRows()) {
            rows.push_back(parameterRow(row));
        }
        for (const CameraStyleChoiceRow& row : state_.choiceRows()) {
            rows.push_back(choiceRow(row));
        }
    }
    for (QWidget* row : rows) {
        layout->addWidget(row);
    }
    updateButtons();
}

QWidget* CameraPictureStyleSheet::parameterRow(const CameraStyleParameterRow& row) {
    auto* slider = new CameraSlider();
    slider->setLimits(row.min, row.max);
    slider->setTickMarks(row.tickMarks);
    slider->setCurrent(row.value);
    slider->setAccessibleName(QString::fromStdString(row.title));
    slider->setFixedWidth(200);
    Label* value = makeCameraTextLabel(std::to_string(row.value),
                                       Brand::tabularFont(13, FontWeight::semibold()), SystemColor::label());
    value->setFixedWidth(30);
    // Subscribed after the limits and the starting value are set, so filling the slider does not
    // count as an edit. The handler changes the label, draft and buttons in place; a render() here
    // would replace the slider while it is being dragged.
    slider->onChange.subscribe(*rowsLifetime_, [this, value, key = row.key](std::int64_t number) {
        value->setText(std::to_string(number));
        state_.setNumber(key, number);
        updateButtons();
    });
    return makeCameraRow(row.title, {slider, value});
}

QWidget* CameraPictureStyleSheet::choiceRow(const CameraStyleChoiceRow& row) {
    auto* popUp = new CameraPopUp(row.title);
    popUp->update(row.items, row.current);
    // The key is copied because the handler runs later, when `row` may no longer exist.
    popUp->onChoose.subscribe(*rowsLifetime_, [this, key = row.key](const std::string& text) {
        state_.setText(key, text);
        updateButtons();
    });
    return makeCameraRow(row.title, {popUp});
}

QWidget* CameraPictureStyleSheet::baseRow(const CameraStyleBaseRow& row) {
    auto* popUp = new CameraPopUp("Based on");
    popUp->update(row.values, row.current);
    popUp->setEnabled(row.enabled);
    popUp->onChoose.subscribe(*rowsLifetime_, [this](const std::string& base) { chooseBase(base); });
    return makeCameraRow("Based on", {popUp});
}

void CameraPictureStyleSheet::updateButtons() {
    applyButton_->setEnabled(state_.canApply());
    resetButton_->setEnabled(state_.canReset());
    cancelButton_->setEnabled(state_.canCancel());
}

void CameraPictureStyleSheet::apply() {
    // Return comes here without passing through the button, so a disabled Apply alone would not
    // stop it.
    if (!state_.canApply()) {
        return;
    }
    // Raised before the write starts, so a second Apply or a reject() is held back while it runs.
    state_.busy = true;
    state_.actionError.reset();
    updateButtons();
    // The write goes on when the sheet closes; the sheet shows how it went while it is up.
    auto writing = model_->perform([service = model_->service(), style = style_, draft = state_.draft] {
        return service->session().setPictureStyle(style, draft);
    });
    lifetime_.spawn([this, writing]() -> Async<void> {
        // attempt() hands the failure over as a value, so the busy flag is lowered whether the
        // write succeeded or not.
        std::exception_ptr failure = (co_await attempt(writing)).error();
        state_.busy = false;
        if (!failure) {
            accept();
            co_return;
        }
        state_.actionError = cameraErrorMessage(failure);
        // The draft is untouched, so the rebuilt rows still stand for the edits and Apply can be
        // tried again.
        render();
    });
}

void CameraPictureStyleSheet::chooseBase(const std::string& base) {
    state_.busy = true;
    state_.actionError.reset();
    updateButtons();
    // The base is written as a setting of its own, apart from the draft: for a style named "A" the
    // key is "picturestyle/A/basepicturestyle".
    auto writing = model_->perform(
        [service = model_->service(), key = "picturestyle/" + style_ + "/basepicturestyle", base] {
            return service->session().setSetting(key, CameraSettingWrite::string(base));
        });
    lifetime_.spawn([this, writing]() -> Async<void> {
        std::exception_ptr failure = (co_await attempt(writing)).error();
        state_.busy = false;
        if (failure) {
            state_.actionError = cameraErrorMessage(failure);
            // Rebuilds the pop-up from the state, which still holds the base last read, so the
            // refused choice does not stay on display.
            render();
            co_return;
        }
        // Edits made on top of the old base are dropped before the new values are read. The
        // buttons are refreshed by the render() that ends load().
        state_.draft.clear();
        load();
        if (onChange_) {
            onChange_();
        }
    });
}

void CameraPictureStyleSheet::reset() {
    lifetime_.spawn([this, service = model_->service(), style = style_]() -> Async<void> {
        // The question's sheet runs the reset, which goes on if this sheet closes.
        const bool done = co_await CameraConfirmSheet::confirm(
            this, "Reset " + style + "?", "Every parameter of this picture style goes back to its default.",
            "Reset",
            [service, style]() -> Async<void> { co_await service->session().resetPictureStyle(style); });
        // Without a completed reset nothing was changed, so the draft and the rows stay as they
        // are.
        if (!done) {
            co_return;
        }
        state_.draft.clear();
        load();
        if (onChange_) {
            onChange_();
        }
    });
}

void CameraPictureStyleSheet::reject() {
    // QDialog also sends Escape and the window's close button through reject(), so this one check
    // covers them along with Cancel.
    if (state_.busy) {
        return;
    }
    QDialog::reject();
}

void CameraPictureStyleSheet::keyPressEvent(QKeyEvent* event) {
    // Handled here so that QDialog does not use the key to press a default button. Key_Enter is
    // the keypad's key; other keys, Escape among them, go on to QDialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        apply();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace korvane
