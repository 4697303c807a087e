/*
 * Asks whether a video should be deleted, runs the deletion while the dialog stays open, and
 * closes it on success or shows the error in it on failure. present() shows the dialog in one task
 * and confirm() runs the action in another, both on the GUI thread. The two meet in the dialog:
 * confirm() ends it, and present()'s task then calls onEnd. The flag behind busy_ is shared with
 * the dialog, which refuses to be cancelled while it is set. After a failure the buttons work
 * again, so the user can retry or cancel.
 */
#include "KorvaneApp/VideosScreen/VideoDeleteSheet.h"

#include "Concurrency/CancellationError.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/Runtime/DescribeError.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/FittingLabel.h"
#include "KorvaneApp/Widgets/SpinnerView.h"
#include "UI/Animation.h"
#include "UI/Announcements.h"
#include "UI/Sheets.h"

#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace korvane {

namespace {

// Used three times so that the parts line up: the least width of the informative text, the
// wrapping width of the error and the fixed width of the area that holds it.
constexpr int accessoryWidth = 240;

// The alert's window: Escape cancels unless the deletion runs; Return and Enter choose nothing.
class DeleteAlertDialog : public QDialog {
public:
    using QDialog::QDialog;
    std::function<bool()> isBusy;

    // Escape, the window's close button and Cancel all come through here, so this one test covers
    // them. done() does not, so a finished deletion can always close the dialog.
    void reject() override {
        if (isBusy && isBusy()) {
            return;
        }
        QDialog::reject();
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // Accepted and dropped here, since QDialog would otherwise look for a default button
            // to click.
            event->accept();
            return;
        }
        QDialog::keyPressEvent(event);
    }
};

QPushButton* alertButton(const char* title, QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8(title), parent);
    // A push button inside a QDialog is auto-default unless told otherwise, and would then answer
    // Return when it has the focus.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace

std::string videoDeleteInformativeText(const std::string& title) {
    return "\u201C" + title + "\u201D and its thumbnail will be permanently removed.";
}

std::shared_ptr<VideoDeleteSheet> VideoDeleteSheet::make(const VideoSummary& video, Action action) {
    // The sheet has to be owned by a shared_ptr, because confirm() calls shared_from_this(), which
    // throws without such an owner.
    return std::shared_ptr<VideoDeleteSheet>(new VideoDeleteSheet(video, std::move(action)));
}

VideoDeleteSheet::VideoDeleteSheet(const VideoSummary& video, Action action)
    : action_(std::move(action)) {
    GuiThread::assertIsolated();
    auto* dialog = new DeleteAlertDialog();
    dialog->setObjectName(QStringLiteral("KorvaneVideoDeleteSheet"));
    dialog->setWindowTitle(QString::fromUtf8(videoDeleteMessageText));
    alert_ = dialog;

    auto* grid = new QGridLayout(dialog);
    grid->setContentsMargins(20, 20, 20, 16);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);
    auto* icon = new QLabel(dialog);
    const int side = dialog->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, dialog);
    icon->setPixmap(
        dialog->style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, dialog).pixmap(side));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    grid->addWidget(icon, 0, 0, 3, 1, Qt::AlignTop);

    auto* message = new QLabel(QString::fromUtf8(videoDeleteMessageText), dialog);
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    grid->addWidget(message, 0, 1);
    informative_ = new QLabel(QString::fromStdString(videoDeleteInformativeText(video.title)), dialog);
    informative_->setWordWrap(true);
    informative_->setMinimumWidth(accessoryWidth);
    grid->addWidget(informative_, 1, 1);

    accessory_ = new QWidget(dialog);
    auto* stack = new QVBoxLayout(accessory_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    stack->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    spinner_ = new SpinnerView(16, 3.5, 7, 1.5, 8, accessory_);
    spinner_->hide();
    stack->addWidget(spinner_, 0, Qt::AlignLeft);
    errorLabel_ = makeWrappingLabel({}, Brand::font(12, FontWeight::regular()), Brand::danger());
    // The label was made without a parent. It gets one here and is hidden explicitly below, so
    // that it takes no room until there is an error.
    errorLabel_->setParent(accessory_);
    errorLabel_->setPreferredMaxLayoutWidth(accessoryWidth);
    errorLabel_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    errorLabel_->hide();
    stack->addWidget(errorLabel_);
    grid->addWidget(accessory_, 2, 1);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    buttons->addStretch(1);
    cancelButton_ = alertButton(videoDeleteCancelTitle, dialog);
    deleteButton_ = alertButton(videoDeleteButtonTitle, dialog);
    // Drawn as what cannot be undone.
    QPalette danger = deleteButton_->palette();
    danger.setColor(QPalette::ButtonText, Brand::danger().resolve(dialog));
    deleteButton_->setPalette(danger);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(deleteButton_);
    grid->addLayout(buttons, 3, 0, 1, 2);

    // Captures busy_ and not the sheet, because the dialog can outlive the sheet until its
    // deferred deletion runs.
    dialog->isBusy = [busy = busy_] { return *busy; };
    QObject::connect(cancelButton_, &QPushButton::clicked, dialog, [dialog] { dialog->reject(); });
    // The dialog is the connection's context, so the connection ends with the dialog. It does not
    // end with the sheet by itself, though the lambda uses this; the destructor cuts it.
    QObject::connect(deleteButton_, &QPushButton::clicked, dialog, [this] { confirm(); });
    resizeAccessory();
}

VideoDeleteSheet::~VideoDeleteSheet() {
    // The alert's buttons reach this sheet: the alert goes with it (once control is back in the
    // event loop, as the sheet may end inside the alert's own signal).
    if (alert_) {
        // Removes the one connection that reaches the sheet. Cancel's may stay, as it touches only
        // the dialog.
        QObject::disconnect(deleteButton_, nullptr, alert_, nullptr);
        alert_->deleteLater();
    }
}

QDialog* VideoDeleteSheet::alert() const {
    return alert_;
}
QPushButton* VideoDeleteSheet::deleteButton() const {
    return deleteButton_;
}
QPushButton* VideoDeleteSheet::cancelButton() const {
    return cancelButton_;
}
SpinnerView* VideoDeleteSheet::spinner() const {
    return spinner_;
}
FittingLabel* VideoDeleteSheet::errorLabel() const {
    return errorLabel_;
}
QLabel* VideoDeleteSheet::informativeLabel() const {
    return informative_;
}

void VideoDeleteSheet::present(QWidget* window, std::function<void()> onEnd) {
    GuiThread::assertIsolated();
    window_ = window;
    // Cancel gets the focus and not Delete, so pressing Space right after the alert opens cancels.
    cancelButton_->setFocus(Qt::OtherFocusReason);
    QPointer<QDialog> alert = alert_;
    work_.spawn(GuiThread::executor(),
                [alert, window = QPointer<QWidget>(window), onEnd = std::move(onEnd)]() -> Async<void> {
                    if (alert) {
                        (void)co_await runSheet(alert, window);
                    }
                    GuiThread::assertIsolated();
                    if (onEnd) {
                        onEnd();
                    }
                });
    if (cancelButton_) {
        cancelButton_->setFocus(Qt::OtherFocusReason);
    }
}

void VideoDeleteSheet::confirm() {
    GuiThread::assertIsolated();
    // A second request during a deletion is dropped, so the action does not run twice at once.
    if (*busy_ || !alert_) {
        return;
    }
    setBusy(true);
    errorLabel_->setText({});
    errorLabel_->hide();
    resizeAccessory();
    // The task's copy of self keeps the sheet alive during the deletion, even if its other owners
    // let go of it meanwhile.
    work_.spawn(GuiThread::executor(), [self = shared_from_this()]() -> Async<void> {
        std::exception_ptr failure;
        try {
            co_await self->action_();
        } catch (const CancellationError&) {
            // Cancellation is no failure to tell the user about: it leaves the task here and no
            // error text is shown.
            throw;
        } catch (...) {
            // Whatever the deletion failed with is shown in the sheet.
            failure = std::current_exception();
        }
        // Precedes both outcomes: on failure the buttons must be enabled again for another try.
        self->setBusy(false);
        if (!failure) {
            // With its window gone the sheet went with it; nothing is left to end.
            if (self->window_ && self->alert_) {
                // Ends the dialog with 1000, a result that differs from the 0 (QDialog::Rejected)
                // that cancelling gives. The sheet's waiting task then goes on to onEnd.
                self->alert_->done(1000);
            }
            co_return;
        }
        // With the dialog gone there is nowhere to show the error, and the labels used below went
        // with it.
        if (!self->alert_) {
            co_return;
        }
        const std::string text = describeError(failure, videoDeleteFailureFallback);
        self->errorLabel_->setText(text);
        self->errorLabel_->show();
        // Measured again after the label is shown, because hidden widgets count for nothing in the
        // layout that setBusy() measured.
        self->resizeAccessory();
        Announcements::post({text, 90});
    });
}

void VideoDeleteSheet::setBusy(bool busy) {
    *busy_ = busy;
    // The pointers are tested one by one because this also runs after the awaited deletion, when
    // the dialog and its children may be gone.
    if (deleteButton_) {
        deleteButton_->setEnabled(!busy);
    }
    if (cancelButton_) {
        cancelButton_->setEnabled(!busy);
    }
    if (spinner_) {
        // Under reduced motion the spinner is still shown while busy, but stands still.
        spinner_->setVisible(busy);
        if (busy && !AccessibilitySettings::reduceMotion()) {
            spinner_->start();
        } else {
            spinner_->stop();
        }
    }
    resizeAccessory();
}

void VideoDeleteSheet::resizeAccessory() {
    if (!accessory_ || !alert_) {
        return;
    }
    if (QLayout* layout = accessory_->layout()) {
        // The order runs from the inside out: the inner layout takes in what was shown or hidden,
        // the accessory is fixed to its hint, then the dialog lays out around it and shrinks or
        // grows to fit.
        layout->activate();
    }
    // An error text 30 high alone gives 30. With spinner and error both hidden the hint has no
    // content, and the least height of 1 applies.
    const int height = std::max(accessory_->sizeHint().height(), 1);
    accessory_->setFixedSize(accessoryWidth, height);
    if (QLayout* layout = alert_->layout()) {
        layout->activate();
    }
    alert_->adjustSize();
}

} // namespace korvane
