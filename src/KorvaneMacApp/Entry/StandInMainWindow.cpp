/*
 * Shows a main window with one centred label that tells the controller's state. The constructor
 * builds the window and label first and then sets up an observing closure that reads the startup
 * state, the sign-in status and the selection, and writes the window title and the label. The
 * destructor cancels that closure, which refers to this object.
 */
#include "KorvaneMacApp/Entry/StandInMainWindow.h"

#include "KorvaneMacApp/App/AppController.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMainWindow>

namespace korvane {

namespace {

// Closing the main window only hides it: the application keeps running.
class HidingWindow : public QMainWindow {
protected:
    void closeEvent(QCloseEvent* event) override {
        // Refuses the close, so the window is kept and showWindow can bring the same one back.
        event->ignore();
        hide();
    }
};

QString text(std::string_view words) {
    return QString::fromUtf8(words.data(), static_cast<qsizetype>(words.size()));
}

} // namespace

StandInMainWindowController::StandInMainWindowController(std::shared_ptr<AppController> app)
    : app_(std::move(app))
    , window_(std::make_unique<HidingWindow>())
    , binding_([] {}) {
    // binding_ starts with an empty closure, because the real one needs the window and label set
    // up below.
    window_->setObjectName(QStringLiteral("KorvaneMainWindow"));
    window_->resize(1100, 720);
    phase_ = new QLabel(window_.get());
    phase_->setObjectName(QStringLiteral("KorvanePhase"));
    phase_->setAlignment(Qt::AlignCenter);
    QFont font = phase_->font();
    font.setPointSize(22);
    phase_->setFont(font);
    window_->setCentralWidget(phase_);
    // The closure holds the controller weakly, so the binding does not keep it alive.
    std::weak_ptr<AppController> weak = app_;
    binding_ = Observing([this, weak] {
        std::shared_ptr<AppController> app = weak.lock();
        if (!app)
            return;
        const AppController::Startup& startup = app->startup();
        QString title = QStringLiteral("Korvane");
        QString phase;
        // The order of the tests matters: runtime is read only after starting and failed are ruled
        // out.
        if (startup.kind == AppController::Startup::Kind::starting) {
            phase = QStringLiteral("Starting Korvane");
        } else if (startup.kind == AppController::Startup::Kind::failed) {
            phase = QString::fromStdString(startup.message);
        } else if (startup.runtime->auth()->status() != MacAuthService::Status::authenticated) {
            phase = QStringLiteral("Sign in to Korvane");
        } else {
            // The namespace is spelled out because the local variable title hides the function of
            // that name.
            title = text(korvane::title(app->selection()));
            phase = title;
        }
        window_->setWindowTitle(title);
        phase_->setText(phase);
    });
}

StandInMainWindowController::~StandInMainWindowController() {
    binding_.cancel();
}

void StandInMainWindowController::showWindow() {
    window_->show();
    window_->raise();
    window_->activateWindow();
}

} // namespace korvane
