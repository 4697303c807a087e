/*
 * Builds the plan card and the column of notices as widgets on tinted, rounded surfaces. The card
 * keeps no session: a click asks the host for the current one and checks it again before acting.
 * The column turns the rows chosen by TobrinHomeRules::notices into widgets and ties each retry
 * button to a weak reference to the session passed to update. Each update replaces the whole set
 * of rows, and rows() depends on nothing else being placed in the column.
 */
#include "KorvaneApp/AssistantScreen/TobrinFooterViews.h"

#include "Concurrency/GuiThread.h"
#include "KorvaneApp/AssistantScreen/TobrinInteractiveViews.h"
#include "KorvaneApp/AssistantScreen/TobrinKit.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/ChromeLabels.h"
#include "KorvaneApp/Widgets/FittingLabel.h"
#include "KorvaneApp/Widgets/PillButton.h"
#include "KorvaneApp/Widgets/PinLayout.h"
#include "KorvaneApp/Widgets/SurfaceView.h"
#include "KorvaneAppCore/assistant/ChatSessionModel.h"
#include "KorvaneAppCore/assistant/TobrinTexts.h"
#include "UI/CommandRouting.h"
#include "UI/ImageView.h"
#include "UI/Label.h"
#include "UI/SymbolImage.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace korvane {

namespace {

// Secondary breaks out of the switch to the last return, which also gives a value outside the enum
// a colour.
const DynamicColor& tintColor(TobrinHomeRules::Notice::Tint tint) {
    switch (tint) {
    case TobrinHomeRules::Notice::Tint::red:
        return Brand::danger();
    case TobrinHomeRules::Notice::Tint::amber:
        return Brand::warning();
    case TobrinHomeRules::Notice::Tint::secondary:
        break;
    }
    return TobrinPalette::inkTertiary();
}

// The surface is returned without a parent, so the caller has to place it at once, as both callers
// do with pinSubview.
SurfaceView* background(const DynamicColor& fill, const DynamicColor& stroke, double radius) {
    auto* view = new SurfaceView;
    view->setFillColor(fill);
    view->setStrokeColor(stroke);
    view->setCornerRadius(radius);
    return view;
}

} // namespace

// ---- plan card

TobrinPlanCard::TobrinPlanCard(TobrinHostRef host, QWidget* parent)
    : QWidget(parent)
    , host_(std::move(host)) {
    GuiThread::assertIsolated();
    auto* card = background(TobrinPalette::canvas(), TobrinPalette::accent().withAlpha(0.5), 16);
    pinSubview(this, card);

    header_ = makeSingleLineLabel("PLAN · NOTHING CHANGES UNTIL YOU SAY SO",
                                  Brand::monoFont(10.5, FontWeight::medium()), TobrinPalette::accentInk());
    hint_ = makeWrappingLabel(TobrinTexts::text("chat.plan.runHint"), Brand::font(12, FontWeight::regular()),
                              TobrinPalette::inkTertiary());
    hint_->setHorizontalCompressionResistance(250);

    run_ = new PillButton(TobrinTexts::text("chat.plan.run"), std::nullopt, PillButton::Tone::primary,
                          PillButton::Size::small);
    // Repeats the visible hint on the button itself, so a screen reader that lands on the button
    // gets it too.
    run_->setAccessibleDescription(QString::fromStdString(TobrinTexts::text("chat.plan.runHint")));
    connect(run_, &QAbstractButton::clicked, this, [this] { runPlan(); });
    change_ = new PillButton("Change", std::nullopt, PillButton::Tone::secondary, PillButton::Size::small);
    connect(change_, &QAbstractButton::clicked, this, [this] { change(); });

    auto* buttons = new QWidget;
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(run_, 0, Qt::AlignVCenter);
    row->addWidget(change_, 0, Qt::AlignVCenter);
    // The stretch takes the spare width, which keeps both buttons at the left in their own size.
    row->addStretch(1);

    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    // With no spacing of its own, the stack's gaps are exactly the 8 and 12 added between its
    // members.
    stack->setSpacing(0);
    stack->addWidget(header_);
    stack->addSpacing(8);
    stack->addWidget(hint_);
    stack->addSpacing(12);
    stack->addWidget(buttons);
    pinSubview(card, content, 16, 18, 16, 18);
    // Maximum makes the size hint the upper bound, so spare height in the surrounding layout does
    // not stretch the card.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

// Whether the plan can run is asked at the click, not when the card is built, because the session
// may have moved on since then.
void TobrinPlanCard::runPlan() {
    GuiThread::assertIsolated();
    host_.ask([](TobrinHost& host) {
        ChatSessionModel* session = host.session();
        if (!session || !session->canRunPlan()) {
            return;
        }
        // The mode changes before the prompt goes out, so send finds the session already in edit
        // mode.
        session->setMode(AssistantMode::Case::edit);
        session->send(TobrinTexts::text("chat.plan.runPrompt"), false);
    });
}

void TobrinPlanCard::change() {
    GuiThread::assertIsolated();
    host_.ask([](TobrinHost& host) { host.focusComposer(); });
}

// ---- notices

TobrinNoticeRow::TobrinNoticeRow(const TobrinHomeRules::Notice& notice, std::function<void()> action,
                                 QWidget* parent)
    : QWidget(parent)
    , notice_(notice) {
    const DynamicColor& tint = tintColor(notice.tint);
    auto* plate = background(tint.withAlpha(0.08), tint.withAlpha(0.25), 14);
    pinSubview(this, plate);

    auto* symbol = new ImageView;
    symbol->setImage(SymbolImage::named(notice.symbol, 14, FontWeight::medium()));
    symbol->setTint(tint);
    symbol->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    label_ = makeWrappingLabel(notice.text, Brand::font(12, FontWeight::regular()), TobrinPalette::ink());
    label_->setHorizontalCompressionResistance(250);

    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    row->addWidget(label_, 1, Qt::AlignVCenter);
    // A row without a callback gets no button and button_ stays null, so users of button() have to
    // check it.
    if (action) {
        // The title comes from notice.action and the behaviour from the callback, so the caller
        // must pass a pair that belongs together, as update does.
        button_ = new TobrinChooseButton(TobrinHomeRules::actionTitle(notice.action),
                                         [action = std::move(action)](TobrinChooseButton*) { action(); });
        // In a dialog, an auto-default button could be pressed by Return.
        button_->setAutoDefault(false);
        QFont small = button_->font();
        // The size is relative to the button's own font and needs one set in points, since
        // pointSizeF is -1 for a font sized in pixels.
        small.setPointSizeF(small.pointSizeF() - 2);
        button_->setFont(small);
        button_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        row->addWidget(button_, 0, Qt::AlignVCenter);
    }
    pinSubview(plate, content, 10, 12, 10, 12);
    setAccessibleName(QString::fromStdString(notice.text));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

TobrinNoticesView::TobrinNoticesView(TobrinHostRef host, QWidget* parent)
    : QWidget(parent)
    , host_(std::move(host))
    , column_(new TobrinColumn(8)) {
    GuiThread::assertIsolated();
    pinSubview(this, column_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// As the last member declared, lifetime_ is destroyed first, before the QWidget base deletes the
// children.
TobrinNoticesView::~TobrinNoticesView() = default;

// Must be called with a session owned by a shared_ptr: otherwise weak_from_this gives an empty
// reference and the retry buttons do nothing.
bool TobrinNoticesView::update(ChatSessionModel& session, const std::optional<std::string>& notice) {
    GuiThread::assertIsolated();
    // Taken before the replacement below, because afterwards the column lists only the new rows.
    const std::vector<QWidget*> old = column_->arrangedSubviews();
    std::vector<QWidget*> rows;
    std::weak_ptr<ChatSessionModel> weak = session.weak_from_this();
    for (const TobrinHomeRules::Notice& row :
         TobrinHomeRules::notices(TobrinHomeRules::NoticeInputs::of(session, notice))) {
        std::function<void()> action;
        if (row.action == TobrinHomeRules::Notice::Action::retryLoad) {
            // The load is a coroutine, so it runs as a task of lifetime_, which pendingTasks
            // counts. The locked pointer lives in the coroutine and keeps the session alive until
            // the retry ends.
            action = [this, weak] {
                lifetime_.spawn([weak]() -> Async<void> {
                    if (auto session = weak.lock()) {
                        co_await session->retryLoad();
                    }
                });
            };
        } else if (row.action == TobrinHomeRules::Notice::Action::retryTurn) {
            action = [weak] {
                if (auto session = weak.lock()) {
                    session->retryLastTurn();
                }
            };
        } else if (row.action == TobrinHomeRules::Notice::Action::enableAI) {
            // AI is turned on only through the consent of the settings' assistant pane.
            action = [this] {
                (void)CommandRouting::send(Command{QStringLiteral("showAISettings:"), {}, this}, this);
            };
        }
        rows.push_back(new TobrinNoticeRow(row, std::move(action)));
    }
    // The old rows are hidden at once but deleted only from the event loop. An update can thus be
    // caused by a click in one of these rows without destroying the button that is still handling
    // it.
    column_->replaceArrangedSubviews(rows);
    for (QWidget* view : old) {
        view->hide();
        view->deleteLater();
    }
    hasNotices_ = !rows.empty();
    return hasNotices_;
}

// The unchecked cast holds because update puts only TobrinNoticeRow widgets into the column.
std::vector<TobrinNoticeRow*> TobrinNoticesView::rows() const {
    std::vector<TobrinNoticeRow*> rows;
    for (QWidget* view : column_->arrangedSubviews()) {
        rows.push_back(static_cast<TobrinNoticeRow*>(view));
    }
    return rows;
}

} // namespace korvane
