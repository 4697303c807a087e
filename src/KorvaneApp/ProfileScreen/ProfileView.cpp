/*
 * Builds the profile page from a snapshot of two inputs, the account and whether the last refresh
 * failed, and rebuilds it whole when that snapshot changes. An observer drives `render()`, which
 * compares the new snapshot with `shown_` and then refills the one column that lives as long as
 * the view. Refetching is separate: showing the view, activating its window, the refresh command
 * and the notice's button all end in `refetch()`, which only starts the query. Its outcome comes
 * back through the observed hooks and so through `render()`.
 */
#include "KorvaneApp/ProfileScreen/ProfileView.h"

#include "Concurrency/GuiThread.h"
#include "KorvaneApp/ProfileScreen/ProfileCards.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/ChromeLabels.h"
#include "KorvaneApp/Widgets/FittingLabel.h"
#include "KorvaneApp/Widgets/PageColumn.h"
#include "KorvaneApp/Widgets/PageDocumentView.h"
#include "KorvaneApp/Widgets/PageHeaderView.h"
#include "KorvaneApp/Widgets/PageScrollView.h"
#include "KorvaneApp/Widgets/ScreenRootView.h"
#include "UI/Accessibility.h"
#include "UI/SystemColor.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

constexpr double columnLimit = 1100;
// Shared by the visible label and the accessibility announcement, so that both say the same.
constexpr const char* refreshFailedText = "Could not refresh your profile.";

} // namespace

RefreshNotice::RefreshNotice(std::function<void()> tryAgain, QWidget* parent)
    : SurfaceView(parent)
    , button_(new QPushButton(QStringLiteral("Try again"), this)) {
    setFillColor(Brand::danger().withAlpha(0.1));
    setStrokeColor(std::nullopt);
    setCornerRadius(10);
    Accessibility::setElement(this, false);
    auto* label =
        makeWrappingLabel(refreshFailedText, Brand::font(13, FontWeight::regular()), Brand::danger(), this);
    button_->setFlat(true);
    button_->setCursor(Qt::PointingHandCursor);
    QObject::connect(button_, &QPushButton::clicked, this, [tryAgain = std::move(tryAgain)] {
        if (tryAgain) {
            tryAgain();
        }
    });
    auto* stack = new QHBoxLayout(this);
    stack->setContentsMargins(12, 8, 12, 8);
    stack->setSpacing(4);
    stack->addWidget(label, 0, Qt::AlignVCenter);
    stack->addWidget(button_, 0, Qt::AlignVCenter);
    // The empty widget has the only stretch factor, so it takes the spare width and keeps the text
    // and button together at the leading edge.
    stack->addWidget(new QWidget(this), 1);
}

bool ProfileView::announcesRefreshFailure(const std::optional<Shown>& previous, const Shown& next) {
    return next.user && next.refreshFailed && (!previous || !previous->refreshFailed);
}

ProfileView::ProfileView(ProfileScreenHooks hooks, QWidget* parent)
    : QWidget(parent)
    , hooks_(std::move(hooks))
    , document_(new PageDocumentView) {
    setObjectName(QStringLiteral("Profile"));
    auto* root = new ScreenRootView(this);
    column_ = std::make_unique<PageColumn>(document_, columnLimit);
    root->setContent(makePageScrollView(document_));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(root);
    CommandRouting::attach(this, this);
    // Set up last because `render()` dereferences `column_`, which has to exist by then.
    lifetime_.own(std::make_unique<Observing>([this] { render(); }));
}

ProfileCardView* ProfileView::card() const {
    return card_;
}

RefreshNotice* ProfileView::notice() const {
    return notice_;
}

void ProfileView::render() {
    GuiThread::assertIsolated("ProfileView");
    // Both inputs are read before the equality test below, so a run that changes nothing has still
    // read each of them. A missing `user` hook counts as signed out and a missing query as not
    // failed.
    Shown next{.user = hooks_.user ? hooks_.user() : std::nullopt,
               .refreshFailed = hooks_.query && hooks_.query->status() == QueryStatus::error};
    // An equal snapshot keeps the present widgets; a query that merely goes from idle to loading
    // does not rebuild the page.
    if (shown_ && *shown_ == next) {
        return;
    }
    // Copied before `shown_` is overwritten, because the announcement further down compares the
    // old page with the new one.
    const std::optional<Shown> previous = shown_;
    shown_ = next;
    if (hooks_.accountShown) {
        hooks_.accountShown(next.user);
    }
    column_->removeAll();
    // Cleared by hand so that `card()` and `notice()` return null on a page without them, whenever
    // the removed widgets are actually destroyed.
    card_ = nullptr;
    notice_ = nullptr;
    auto* stack = column_->stack();
    if (!next.user) {
        column_->append(makeSingleLineLabel("Profile", Brand::font(26, FontWeight::medium()),
                                            SystemColor::label(), stack),
                        0);
        column_->append(makeWrappingLabel("Sign in to view your profile.",
                                          Brand::font(13, FontWeight::regular()),
                                          SystemColor::secondaryLabel(), stack),
                        8);
        return;
    }
    column_->append(new PageHeaderView("Your Korvane", "Profile",
                                       "A little more you. Make your photography profile your own.", stack),
                    0);
    // The card sits 28 below the header; with a notice between them, the notice takes the 28 and
    // the card follows 16 below it.
    double cardGap = 28;
    if (next.refreshFailed) {
        notice_ = new RefreshNotice([this] { tryAgain(); }, stack);
        column_->append(notice_, 28);
        if (announcesRefreshFailure(previous, next)) {
            postAccessibilityAnnouncement(refreshFailedText, true);
        }
        cardGap = 16;
    }
    auto* card = new ProfileCardView(*next.user, stack);
    card_ = card;
    // Replaced with each new card, so subscriptions do not pile up over rebuilds.
    cardLifetime_ = std::make_unique<Lifetime>();
    card->onChangeBanner.subscribe(*cardLifetime_, [this] { openPicker(ProfileImageKind::banner); });
    card->onChangeAvatar.subscribe(*cardLifetime_, [this] { openPicker(ProfileImageKind::avatar); });
    column_->append(card, cardGap);
    if (next.user->memory) {
        column_->append(new MemoryCardView(*next.user->memory, next.user->memoryGeneratedAt, stack), 24);
    }
}

void ProfileView::openPicker(ProfileImageKind kind) {
    // The account is asked for again at the click instead of being taken from `shown_`, so a
    // request made after signing out does nothing.
    if (!hooks_.openPicker || !hooks_.user || !hooks_.user()) {
        return;
    }
    hooks_.openPicker(kind);
}

void ProfileView::tryAgain() {
    refetch();
}

void ProfileView::refetch() {
    if (hooks_.query) {
        hooks_.query->refetch();
    }
}

bool ProfileView::respondsTo(const QString& name) const {
    // Has to name the same commands that `perform()` handles.
    return name == QStringLiteral("refresh:");
}

void ProfileView::perform(const Command& command) {
    if (command.name == QStringLiteral("refresh:")) {
        refetch();
    }
}

void ProfileView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (hooks_.setActive) {
        // The screen is reported active before the refetch, and `hideEvent()` takes the report
        // back.
        hooks_.setActive(true);
    }
    refetch();
    // While on screen, the window's activation refetches too.
    if (!watchedWindow_ && window() != this) {
        watchedWindow_ = window();
        watchedWindow_->installEventFilter(this);
    }
    updatePadding();
}

void ProfileView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (hooks_.setActive) {
        hooks_.setActive(false);
    }
    if (watchedWindow_) {
        watchedWindow_->removeEventFilter(this);
    }
    // Forgotten on hiding so that the next show looks the window up afresh, which matters if the
    // view has moved to another one meanwhile.
    watchedWindow_ = nullptr;
}

bool ProfileView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedWindow_ && event->type() == QEvent::WindowActivate && isVisible()) {
        refetch();
    }
    // The activation is only observed: the event goes on to the base class and still reaches the
    // window.
    return QWidget::eventFilter(watched, event);
}

void ProfileView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updatePadding();
}

void ProfileView::updatePadding() {
    // The padding follows the whole window's width, not the view's own, unless the view is the
    // window.
    column_->updatePadding(window() != this ? window()->width() : width());
}

} // namespace korvane
