/*
 * Shows the list model's state by switching between three children stacked over the same
 * rectangle: the skeleton grid, the card grid and a message. An observer calls render(), which
 * compares the new state with the last one drawn and then shows, hides and fills the children.
 * User input goes the other way: card presses and the wish for a new journey leave through events,
 * while retries and paging go straight to the model. Showing and hiding the view also switches the
 * model's active flag.
 */
#include "KorvaneApp/JourneysScreen/JourneysListView.h"

#include "Concurrency/GuiThread.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/ChromeLabels.h"
#include "KorvaneApp/Widgets/PillButton.h"
#include "KorvaneApp/Widgets/StateMessageView.h"
#include "Text/Locale.h"
#include "UI/Label.h"

#include <QHBoxLayout>
#include <QPainter>

namespace korvane {

JourneysListView::JourneysListView(std::shared_ptr<JourneysListModel> model, QWidget* parent)
    : QWidget(parent)
    , model_(std::move(model))
    , skeleton_(new JourneySkeletonGrid(
          journeySkeletonShape(), [] { return new SkeletonView; }, [](SkeletonView&, const int&, int) {},
          this))
    , grid_(new JourneyCardGrid(
          journeyCardShape(), [] { return new JourneyCardView; },
          [this](JourneyCardView& card, const JourneySummary& journey, int) {
              card.configure(journey);
              // The handler keeps its own copy of the journey, so a press reports the one this
              // card was configured with. The subscription hangs on what rebind() returns and not
              // on the view's lifetime_, because the grid configures cards again for other
              // journeys.
              card.onPress.subscribe(card.rebind(), [this, journey] { onOpen(journey); });
              card.setFocusPolicy(Qt::StrongFocus);
          },
          this))
    , message_(new JourneyMessageView(this))
    , footer_(new QWidget)
    , footerLabel_(makeSingleLineLabel("", Brand::font(12, FontWeight::regular()),
                                       Brand::dynamicColor(0x6E6E6E, 0xA0A0A0), footer_))
    , footerRetry_(new PillButton("Try Again", std::nullopt, PillButton::Tone::secondary,
                                  PillButton::Size::small, footer_)) {
    setObjectName(QStringLiteral("JourneysList"));
    grid_->setAccessibleName(QStringLiteral("Journeys"));
    for (auto* g : {static_cast<RecyclingGrid*>(grid_), static_cast<RecyclingGrid*>(skeleton_)}) {
        g->setFrameShape(QFrame::NoFrame);
    }
    grid_->margin = journeysListMargin;
    skeleton_->margin = journeysListMargin;
    grid_->topInset = skeleton_->topInset = 24;
    grid_->bottomInset = skeleton_->bottomInset = 48;
    auto* row = new QHBoxLayout(footer_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addStretch();
    row->addWidget(footerLabel_);
    row->addWidget(footerRetry_);
    row->addStretch();
    grid_->footerView = footer_;
    grid_->footerHeight = 32;
    grid_->relayout();
    // Eight placeholder tiles; the numbers merely give the grid items to lay out, as the
    // skeleton's configure callback ignores them.
    std::vector<int> placeholders{0, 1, 2, 3, 4, 5, 6, 7};
    skeleton_->setItems(placeholders);
    grid_->onNearEnd.subscribe(lifetime_, [this] {
        const auto count = static_cast<std::int64_t>(model_->journeys().size());
        // Passes the index of the last journey, so with 20 loaded it reports 19; an empty list
        // would report -1.
        model_->loadMoreIfNeeded(count - 1, 1);
    });
    QObject::connect(footerRetry_, &QAbstractButton::clicked, this,
                     [this] { (void)model_->query()->fetchNextPage(); });
    // Comes last because render() uses the grids, the message and the footer widgets set up above.
    lifetime_.own(std::make_unique<Observing>([this] { render(); }));
}

void JourneysListView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Set before the refetch so the model already counts as active when the query starts.
    // JourneysScreen::listChanged() reads the same flag to decide whether to fetch at once.
    model_->active = true;
    model_->query()->refetchIfStale();
}

void JourneysListView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    model_->active = false;
}

void JourneysListView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QRect all = rect();
    grid_->setGeometry(all);
    skeleton_->setGeometry(all);
    message_->setGeometry(all);
}

void JourneysListView::render() {
    JourneysListState next = model_->state(Text::Locale::current());
    // An unchanged state ends here, so the grid is not given the same items again.
    if (state_ && *state_ == next) {
        return;
    }
    // A copy is needed: state_ is overwritten next, and the failure branch still compares against
    // the old message.
    const std::optional<JourneysListState> previous = state_;
    state_ = next;
    const auto& content = state_->content;
    skeleton_->setVisible(std::holds_alternative<JourneysListState::Loading>(content));
    if (const auto* grid = std::get_if<JourneysListState::Grid>(&content)) {
        message_->hide();
        grid_->show();
        grid_->setItems(grid->journeys);
    } else if (std::holds_alternative<JourneysListState::Loading>(content)) {
        grid_->hide();
        message_->hide();
    } else if (const auto* empty = std::get_if<JourneysListState::Empty>(&content)) {
        grid_->hide();
        if (empty->searching) {
            // A search without matches offers no button, unlike an empty list, whose button raises
            // onCreate.
            message_->show("map", "No matching journeys", "Try another word, or clear the search.");
        } else {
            showMessage("No journeys yet",
                        "A journey gathers the photos and videos of one trip, and Tobrin makes stories and "
                        "films from it.",
                        "New Journey", [this] { onCreate(); });
        }
    } else if (const auto* failed = std::get_if<JourneysListState::Failed>(&content)) {
        grid_->hide();
        showMessage("Couldn't load your journeys", failed->message, "Try Again",
                    [this] { (void)model_->query()->refetch(); });
        // The failure is announced when it is new or its text has changed. A repeat of the same
        // message directly after itself stays silent, but one that follows a loading state is
        // spoken again, since the previous content was then not a failure.
        const auto* before = previous ? std::get_if<JourneysListState::Failed>(&previous->content) : nullptr;
        if (!before || before->message != failed->message) {
            postAccessibilityAnnouncement("Couldn't load your journeys. " + failed->message, true);
        }
    }
    const auto footer = state_->footer;
    // An empty footer compares unequal to loadMoreFailed, so the retry button is hidden without a
    // separate test.
    footerRetry_->setVisible(footer == JourneysListState::Footer::loadMoreFailed);
    footerLabel_->setText(!footer ? ""
                          : *footer == JourneysListState::Footer::loadMoreFailed
                              ? "Couldn't load more journeys."
                              : "Loading more\u2026");
    // The grid shows its footer under any cards; without paging news it stays empty.
}

void JourneysListView::showMessage(const std::string& title, const std::string& text,
                                   const std::string& button, std::function<void()> action) {
    // The message covers the same rectangle as both grids, so it has to be on top for its button
    // to receive clicks.
    message_->raise();
    // The button is built by a callback, which therefore holds copies of the text and the action
    // rather than references to this call's parameters.
    message_->show("map", title, text, button, [this, button, action] {
        auto* pill =
            new PillButton(button, std::nullopt, PillButton::Tone::secondary, PillButton::Size::regular);
        QObject::connect(pill, &QAbstractButton::clicked, this, [action] { action(); });
        return static_cast<QAbstractButton*>(pill);
    });
}

void JourneysListView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Brand::background().resolve(this));
}

} // namespace korvane
