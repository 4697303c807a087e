/*
 * Keeps one child in the window's drop view for the phase the run is in. syncPhase reads the
 * start-up and sign-in state and, when the wanted phase differs from phase_, builds the new child,
 * replaces the drop actions and hands the child to transition. That either deletes the old child
 * at once or starts a fade, whose frames pass through onFrame until finishFade deletes the old
 * child. view_, child_ and fading_ are guarded pointers, because the window owns the view and its
 * deletion takes the children along.
 */
#include "KorvaneApp/Shell/RootView.h"

#include "Concurrency/Attempt.h"
#include "Concurrency/CancellationError.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/Task.h"
#include "Desktop/LocalFileURL.h"
#include "KorvaneApp/App/AppController.h"
#include "KorvaneApp/Runtime/DescribeError.h"
#include "KorvaneApp/Shell/ContentView.h"
#include "KorvaneApp/Shell/MainSplitter.h"
#include "KorvaneApp/Shell/ScreenFactory.h"
#include "KorvaneApp/Shell/StartupScreens.h"
#include "KorvaneApp/SignIn/UploadErrorText.h"
#include "KorvaneApp/Uploads/UploadsSource.h"
#include "KorvaneUploadText/UploadPageTexts.h"

#include <QGraphicsOpacityEffect>

namespace korvane {

namespace {

constexpr std::string_view dropFallback = "Couldn’t add these files";
constexpr double fadeSeconds = 0.2;

void setOpacity(QWidget* widget, double opacity) {
    if (!widget) {
        return;
    }
    // At full opacity the effect is taken off, and Qt deletes it, so a settled child is painted
    // directly and not through an off-screen pixmap.
    if (opacity >= 1) {
        widget->setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

} // namespace

RootView::RootView(std::shared_ptr<AppController> app)
    : app_(std::move(app))
    , view_(new WindowDropView)
    , animations_(view_) {
    GuiThread::assertIsolated("RootView");
    view_->setObjectName(QStringLiteral("KorvaneRoot"));
    view_->resize(1320, 860);
    makeSignIn = makeSignInScreen;
    // Once the animation has left the set the fade is over and the old child is deleted. Until
    // then the two opacities add up to 1: a progress of 0.25 gives the new child 0.25 and the old
    // one 0.75.
    animations_.onFrame = [this] {
        if (!animations_.contains("fade")) {
            finishFade();
            return;
        }
        const double progress = animations_.presentation("fade", 1);
        setOpacity(child_, progress);
        setOpacity(fading_, 1 - progress);
    };
    // Started last, since a phase change uses makeSignIn and the animations set up above.
    observing_.emplace([this] { syncPhase(); });
}

RootView::~RootView() {
    // The observer ends first, so that no phase change builds a child while this object is being
    // taken down.
    observing_.reset();
    animations_.onFrame = nullptr;
}

MainSplitter* RootView::split() const {
    return dynamic_cast<MainSplitter*>(child_.data());
}

void RootView::syncPhase() {
    GuiThread::assertIsolated("syncPhase");
    const auto& startup = app_->startup();
    std::optional<SignInService::Status> status;
    std::shared_ptr<SessionRuntime> runtime;
    if (startup.kind == AppController::Startup::Kind::ready && startup.runtime) {
        runtime = startup.runtime;
        // A run being taken down gets no new phase: what its screens would make of it (the
        // assistant's load, the camera's listeners) comes after its take-down has ended its work,
        // so nothing would ever end it. The next state of the start-up replaces what is shown.
        if (runtime->hooks()->isDisposing()) {
            return;
        }
        status = runtime->auth()->status();
    }
    // landing() is asked only when a ready run has given a status. A state that leads to an equal
    // phase returns below and keeps the child with all it holds.
    const RootPhase wanted = wantedPhase(startup, status, status && app_->landing());
    if (phase_ && *phase_ == wanted) {
        return;
    }
    phase_ = wanted;

    QWidget* next = nullptr;
    switch (wanted.kind) {
    case RootPhase::Kind::booting:
        next = new BootView(wanted.text);
        break;
    case RootPhase::Kind::failed:
        next = new RecoveryView(app_, wanted.text, wanted.canOpenConfig);
        break;
    case RootPhase::Kind::signIn:
        next = makeSignIn(app_, runtime);
        break;
    case RootPhase::Kind::main: {
        auto* content = new ContentView(app_, runtime, screenMaker);
        auto* split = new MainSplitter(app_, runtime, content);
        // Passed on through this object's own event, so that a listener subscribes once although
        // each main phase brings a new splitter.
        split->onSidebarWidth.subscribe(lifetime_, [this](int width) {
            if (onSidebarWidth) {
                onSidebarWidth(width);
            }
        });
        next = split;
        break;
    }
    }

    if (view_) {
        if (wanted.kind == RootPhase::Kind::main) {
            // The actions hold the run strongly: they live in the drop view and are replaced at
            // every phase change.
            view_->setActions(WindowDropView::Actions{
                .title = [this, runtime] { return dropTitle(runtime); },
                .drop = [this, runtime](QList<QUrl> urls) { handleDrop(runtime, urls); },
                .refuse = [this](QString text) { refuseDrop(text); },
            });
        } else {
            view_->setActions(std::nullopt);
            view_->overlay()->hideNow();
        }
    }
    transition(next);
}

void RootView::transition(QWidget* next) {
    if (!view_) {
        delete next;
        return;
    }
    QPointer<QWidget> old = child_;
    // A change during a cross-fade drops the child still fading out at once.
    animations_.remove("fade");
    if (fading_ && fading_ != old) {
        delete fading_.data();
    }
    fading_ = nullptr;

    next->setParent(view_);
    child_ = next;
    next->setGeometry(view_->rect());
    next->show();
    // A child just parented lies on top of its siblings, so the overlay is lifted over it again.
    view_->overlay()->raise();
    if (!old) {
        return;
    }
    // Outside a window nobody would see the fade, so the change is made at once there too.
    if (AccessibilitySettings::reduceMotion() || !isInWindow(view_)) {
        setOpacity(old, 1);
        delete old.data();
        return;
    }
    fading_ = old;
    // Made transparent before the first frame, or the new child would flash at full strength.
    setOpacity(next, 0);
    animations_.add("fade", Animation{"fade", {0}, {1}, fadeSeconds});
}

void RootView::finishFade() {
    setOpacity(child_, 1);
    delete fading_.data();
    fading_ = nullptr;
}

void RootView::toggleSidebar() {
    if (auto* split = this->split()) {
        split->toggleSidebar();
    }
}

QString RootView::dropTitle(const std::shared_ptr<SessionRuntime>& runtime) const {
    const UploadQueueState* state = &UploadQueueState::empty();
    std::shared_ptr<UploadsSource> uploads = runtime ? runtime->transfers()->uploads() : nullptr;
    if (uploads) {
        state = &uploads->state();
    }
    return QString::fromStdString(UploadPresenter::Page::dropHint(*state));
}

void RootView::handleDrop(const std::shared_ptr<SessionRuntime>& runtime, const QList<QUrl>& urls) {
    GuiThread::assertIsolated("handleDrop");
    // The uploads screen is shown first, even when no URL names a local file or there is no
    // uploads source.
    app_->showUploads();
    std::vector<std::string> paths;
    paths.reserve(std::size_t(urls.size()));
    // As bytes: a name that is not UTF-8 still names its file.
    for (const QUrl& url : urls) {
        if (std::optional<std::string> path = Desktop::localPath(url)) {
            paths.push_back(std::move(*path));
        }
    }
    std::shared_ptr<UploadsSource> uploads = runtime ? runtime->transfers()->uploads() : nullptr;
    if (!uploads) {
        return;
    }
    // The controller's: the files dropped are added also when the window closes meanwhile.
    app_->run([uploads, paths = std::move(paths), app = app_.get()]() mutable -> Async<void> {
        // attempt turns a throw into a value, so that a cancelled add ends quietly and another
        // failure is reported.
        std::exception_ptr failure = (co_await attempt(uploads->add(std::move(paths)))).error();
        if (!failure || isCancellation(failure)) {
            co_return;
        }
        app->errors().report(failure, describeError(failure, dropFallback), ErrorCenterScope::uploads);
    });
}

void RootView::refuseDrop(const QString& text) {
    auto error = std::make_exception_ptr(UploadErrorText(text.toStdString()));
    app_->errors().report(error, describeError(error, dropFallback), ErrorCenterScope::uploads);
}

} // namespace korvane
