/*
 * Keeps the camera screen in step with the model. render() reads the route and state, updates the
 * header, offers a changed certificate, and lets the root rules decide whether the current page
 * stays, takes a new album search or is replaced through make() and install(). User actions go the
 * other way: they set the route or run a session command on the model, and the page changes only
 * when render() runs again. `page_` records the last choice and `child_` the widget made for it,
 * so the two have to be updated together.
 */
#include "KorvaneApp/CameraScreen/CameraRootView.h"

#include "Concurrency/GuiThread.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/CameraScreen/CameraControls.h"
#include "KorvaneApp/CameraScreen/CameraHeaderBar.h"
#include "KorvaneApp/CameraScreen/CameraLayout.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/PinLayout.h"
#include "UI/Animation.h"
#include "UI/WidgetFade.h"

#include <QFrame>
#include <QKeySequence>
#include <QPainter>
#include <QVBoxLayout>

namespace korvane {

CameraRootView::CameraRootView(std::shared_ptr<CameraModel> model, CameraRootPages pages, QWidget* parent)
    : QWidget(parent)
    , model_(std::move(model))
    , pages_(std::move(pages))
    , header_(new CameraHeaderBar(this))
    , divider_(new QFrame(this))
    , content_(new QWidget(this)) {
    divider_->setFrameShape(QFrame::HLine);
    divider_->setFrameShadow(QFrame::Plain);
    divider_->setFixedHeight(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header_);
    layout->addWidget(divider_);
    layout->addWidget(content_, 1);
    contentLayout_ = new QVBoxLayout(content_);
    contentLayout_->setContentsMargins(0, 0, 0, 0);
    contentLayout_->setSpacing(0);
    // Starts collapsed; render() gives the header its height once a camera is connected.
    header_->setFixedHeight(0);

    header_->onRoute.subscribe(lifetime_, [this](const CameraRoute& route) { model_->setRoute(route); });
    // No question first: the screen follows the phase the disconnect publishes.
    header_->disconnect()->onPress.subscribe(lifetime_, [this] {
        // The task captures the service itself, fetched at the press, and drops the result of the
        // disconnect.
        model_->perform([service = model_->service()]() -> Async<void> {
            (void)co_await service->session().disconnect();
        });
    });

    // render() uses the header, the divider and the content layout, so the observation that calls
    // it is set up after all of them.
    lifetime_.own(std::make_unique<Observing>([this] { render(); }));
}

// Members are destroyed in reverse order of declaration. `lifetime_` is declared last and so goes
// first, while the model and the page makers that its callbacks use through `this` still exist.
// Keep it last when adding members.
CameraRootView::~CameraRootView() = default;

void CameraRootView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Brand::background().resolve(this));
}

QWidget* CameraRootView::divider() const {
    return divider_;
}

CommandResponder* CameraRootView::pageResponder(const QString& name) const {
    // The cast gives null both before the first page is installed and for a page that takes no
    // commands, so the three command methods need no check of their own for either case.
    auto* page = dynamic_cast<CommandResponder*>(child_);
    return page && page->respondsTo(name) ? page : nullptr;
}

bool CameraRootView::respondsTo(const QString& name) const {
    return pageResponder(name) != nullptr;
}

bool CameraRootView::validate(const Command& command) const {
    CommandResponder* page = pageResponder(command.name);
    return page && page->validate(command);
}

void CameraRootView::perform(const Command& command) {
    if (CommandResponder* page = pageResponder(command.name)) {
        page->perform(command);
    }
}

void CameraRootView::render() {
    const CameraRoute route = model_->route();
    const CameraState& state = model_->state();
    const bool connected = state.phase == CameraPhase::connected;
    header_->setVisible(connected);
    divider_->setVisible(connected);
    header_->setFixedHeight(connected ? headerHeight : 0);
    header_->update(cameraHeaderName(state), route);

    offerCertificate(state.certificateChange);

    const CameraRootPage chosen = cameraRootPage(state, route);
    auto* album = dynamic_cast<CameraAlbumPageView*>(child_);
    // Asked of the widget rather than taken from `page_`, so the rule compares the route with the
    // search the page itself reports.
    const std::optional<CameraAlbumSearch> shownSearch =
        album ? std::optional(album->search()) : std::nullopt;
    switch (cameraRootChange(page_, album != nullptr, shownSearch, chosen)) {
    case CameraRootChange::keep:
        // Still needed when nothing is rebuilt: if `page_` holds search A while the album already
        // reports B and the route asks for B, the rule says keep and the record has to move on to
        // B.
        page_ = chosen;
        return;
    case CameraRootChange::applySearch:
        page_ = chosen;
        // `album` cannot be null here, since the rule answers applySearch only when told that an
        // album view is showing.
        album->applySearch(chosen.route.search);
        return;
    case CameraRootChange::install:
        break;
    }
    page_ = chosen;
    install(make(chosen));
}

void CameraRootView::offerCertificate(const std::optional<CameraCertificateChange>& change) {
    // render() passes the same change in on every run, and this stops the question from being
    // repeated. A change X asks once, and further renders with X return here. When the state drops
    // X, the empty value is remembered below, so a later X is asked about again.
    if (change == offeredChange_) {
        return;
    }
    offeredChange_ = change;
    if (!change || !pages_.confirm) {
        return;
    }
    // Asked from a task of its own, after the page the new state calls for is up; a cancelled
    // question leaves the old certificate trusted, and the next connect that meets the new one
    // asks again.
    lifetime_.spawn([this, change = *change]() -> Async<void> {
        // The confirm action holds the model weakly, so an open question does not keep it alive;
        // if the model is gone by the time the user confirms, the action does nothing.
        std::weak_ptr<CameraModel> weak = model_;
        (void)co_await pages_.confirm(
            this, certificateChangeConfirmation(change), [weak, change]() -> Async<void> {
                if (auto model = weak.lock()) {
                    (void)co_await model->service()->session().trustCertificate(change);
                }
            });
    });
}

QWidget* CameraRootView::make(const CameraRootPage& page) {
    const auto made = [](const std::function<QWidget*()>& maker, const char* title) {
        return maker ? maker() : makeCameraStandInPage(title);
    };
    switch (page.kind) {
    case CameraRootPage::Kind::connect:
        return made(pages_.connect, "Camera");
    case CameraRootPage::Kind::hub:
        return made(pages_.hub, "Camera");
    case CameraRootPage::Kind::unconnected:
        return new CameraUnconnectedPage(model_);
    case CameraRootPage::Kind::route:
        break;
    }
    const CameraRoute& route = page.route;
    switch (route.page) {
    case CameraRoute::Page::album:
        return pages_.album ? pages_.album(route.search) : makeCameraStandInPage("Album");
    case CameraRoute::Page::photo:
        return pages_.photo ? pages_.photo(route.contentId) : makeCameraStandInPage("Photo");
    case CameraRoute::Page::live:
        return made(pages_.live, "Live view");
    case CameraRoute::Page::settings:
        return made(pages_.settings, "Shooting settings");
    case CameraRoute::Page::info:
        return made(pages_.info, "Camera info");
    case CameraRoute::Page::controls:
        return made(pages_.controls, "Camera controls");
    case CameraRoute::Page::home:
        break;
    }
    // cameraRootPage() resolves home to the hub or the connect page and never to a route page; a
    // home route passed in here gets the connect page.
    return made(pages_.connect, "Camera");
}

void CameraRootView::install(QWidget* child) {
    // The outgoing page is retired before `child_` is overwritten, as that pointer is how this
    // class reaches it.
    if (child_) {
        retireCameraView(child_, {});
    }
    child_ = child;
    child->setParent(content_);
    contentLayout_->addWidget(child);
    // Qt hides a widget when its parent is set, so the branch without a fade has to show the page
    // itself.
    if (motionAllowed(this)) {
        fadeWidget(child, FadeDirection::in, 0.15);
    } else {
        child->show();
    }
}

CameraUnconnectedPage::CameraUnconnectedPage(std::shared_ptr<CameraModel> model, QWidget* parent)
    : QWidget(parent)
    , model_(std::move(model)) {
    const CameraState& state = model_->state();
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(makeCameraStateView(std::string("camera"), std::string("No camera connected"),
                                          std::string("Connect a camera to use live view, shooting settings, "
                                                      "and the card browser."),
                                          {}, false),
                      0, Qt::AlignHCenter);
    // A message held in any other phase is not shown as a failure.
    if (state.phase == CameraPhase::failed && state.message) {
        layout->addWidget(new CameraNoticeView(*state.message));
    }
    auto* connect = new CameraButton("Connect a camera", std::nullopt, PillButton::Tone::primary);
    // Only the route changes here. With no camera connected, cameraRootPage() turns home into the
    // connect page, and the root view then replaces this one.
    connect->onPress.subscribe(lifetime_, [this] { model_->setRoute(CameraRoute::home()); });
    connect->setShortcut(QKeySequence(Qt::Key_Return));
    layout->addWidget(connect, 0, Qt::AlignHCenter);
    centerSubview(this, column, 460.0);
}

QWidget* makeCameraStandInPage(const std::string& title) {
    auto* page = new CameraPage;
    page->showState(makeCameraStateView(
        std::nullopt, title, std::string("This page comes in a later version of Korvane."), {}, false));
    return page;
}

} // namespace korvane
