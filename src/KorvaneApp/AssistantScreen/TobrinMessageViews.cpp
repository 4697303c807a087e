/*
 * Widgets for the rows of a chat transcript: the user's message, the assistant's reply and the
 * line shown while a reply is pending. The first two take a row through update, which ignores a
 * row of another kind or one that changes nothing, then keep its message and rebuild from it. The
 * user's view also follows the host's photo card states, so its attachments can change without a
 * new row. The reply view builds its blocks in batches over several event loop passes. Its open
 * thinking sections are read out by memory and handed back by recall, to be opened in showBlocks.
 */
#include "KorvaneApp/AssistantScreen/TobrinMessageViews.h"

#include "KorvaneApp/AssistantScreen/TobrinUserMessageCards.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/Widgets/ChromeLabels.h"
#include "KorvaneApp/Widgets/PinLayout.h"
#include "KorvaneApp/Widgets/SpinnerView.h"
#include "KorvaneApp/Widgets/SurfaceView.h"
#include "KorvaneAppCore/assistant/ChatSessionModel.h"
#include "KorvaneAppCore/assistant/TobrinTexts.h"
#include "UI/Label.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

constexpr double bubbleShare = 0.78; // of the row's width
constexpr double textMaxWidth = 564.8;
constexpr double textInsetX = 14;
constexpr double textInsetY = 10;
constexpr int copyFeedbackMs = 1500;

// The user's words as they were typed: one paragraph per line, no markdown read.
TobrinMarkdown::Rendered plainText(const std::string& text) {
    // Empty lines are kept by the split, so "a\n\nb" gives three blocks, the middle one empty, and
    // an empty text still gives one empty block.
    TobrinMarkdown::Rendered rendered;
    TobrinMarkdown::ParagraphStyle paragraph;
    paragraph.lineHeightMultiple = 1.55;
    const QStringList lines = QString::fromStdString(text).split(u'\n');
    for (const QString& line : lines) {
        TobrinMarkdown::Block block;
        block.paragraph = paragraph;
        TobrinMarkdown::Run run;
        run.text = line;
        run.font = TobrinFont::body();
        run.color = TobrinPalette::ink();
        block.runs.push_back(std::move(run));
        rendered.blocks.push_back(std::move(block));
    }
    return rendered;
}

// Hands the layout back through the reference for the caller to fill. The stack has no parent yet,
// so the caller must place it or delete it. Its fixed size policy keeps it at its contents' size
// however wide the row is.
QWidget* horizontalStack(double spacing, QHBoxLayout*& layout) {
    auto* stack = new QWidget;
    layout = new QHBoxLayout(stack);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(int(std::lround(spacing)));
    stack->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return stack;
}

} // namespace

// ---- user message

TobrinUserMessageView::TobrinUserMessageView(TobrinHostRef host, QWidget* parent)
    : QWidget(parent)
    , host_(std::move(host))
    , attachments_(new QWidget)
    , attachmentsLayout_(new QVBoxLayout(attachments_))
    , bubble_(new SurfaceView)
    , text_(new TobrinTextView) {
    attachmentsLayout_->setContentsMargins(0, 0, 0, 0);
    attachmentsLayout_->setSpacing(8);
    attachments_->hide();

    bubble_->setFillColor(TobrinPalette::bubble());
    bubble_->setStrokeColor(std::nullopt);
    bubble_->setCornerRadius(18);
    pinSubview(bubble_, text_, textInsetY, textInsetX, textInsetY, textInsetX);
    // The width is set by layOutBubble alone; the height is left to follow the wrapped text.
    bubble_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(attachments_, 0, Qt::AlignRight);
    layout->addWidget(bubble_, 0, Qt::AlignRight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // The handler holds its own copy of the host reference and nothing of the view, and the
    // subscription is tied to lifetime_.
    text_->onOpenLink.subscribe(
        lifetime_, [host = host_](const QUrl& url) { host.ask([&](TobrinHost& h) { h.openLink(url); }); });
    // Made last, since rebuildAttachments works on the widgets and layouts set up above.
    observing_ = std::make_unique<Observing>([this] { rebuildAttachments(); });
}

TobrinUserMessageView::~TobrinUserMessageView() = default;

void TobrinUserMessageView::update(const TobrinTranscriptRow& row) {
    const auto* user = std::get_if<TobrinTranscriptRow::User>(&row.value);
    if (!user || (message_ && *message_ == user->message)) {
        return;
    }
    message_ = user->message;
    const std::string text = message_->text();
    const QString shownText = QString::fromStdString(text);
    // Text already shown is not rendered again, for instance when only the message's attachments
    // changed. The empty test lets a first message without text through, whose text equals that of
    // the untouched view.
    if (text_->toPlainText() != shownText || text_->document()->isEmpty()) {
        text_->setRendered(plainText(text));
    }

    // Measured in the font plainText gives its runs, so that the width found here fits the lines
    // as drawn. It must be known before layOutBubble, which reads fitWidth_.
    const QFontMetricsF metrics(TobrinFont::body().qfont());
    fitWidth_ = TobrinReplyRules::fitWidth(text, [&](const std::string& line) {
        return metrics.horizontalAdvance(QString::fromStdString(line));
    });
    layOutBubble();
    // A message of attachments alone shows no empty bubble.
    bubble_->setVisible(!text.empty());

    // Cards asked for here may arrive later; the observer then runs rebuildAttachments again. The
    // call below shows what is known now.
    requestPhotoCards();
    rebuildAttachments();
    setAccessibleName(QString::fromStdString(TobrinReplyRules::userAccessibilityLabel(*message_)));
}

void TobrinUserMessageView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // An update that came while the view was hidden asked for no cards, so the request is made up
    // for here.
    requestPhotoCards();
}

void TobrinUserMessageView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The bubble's limit is a share of the row's width, so it is worked out anew with each new
    // width.
    layOutBubble();
}

void TobrinUserMessageView::layOutBubble() {
    // The bubble hugs its text, within its share of the row and the text's own limit.
    double textWidth = std::min(fitWidth_, textMaxWidth);
    // Before the first layout there may be no width to take a share of. In a row 600 wide the text
    // gets at most 0.78 * 600 - 28 = 440 and the bubble 468; in one 1000 wide the share would
    // allow 752, so textMaxWidth holds and the bubble is floor(592.8) = 592.
    if (width() > 0) {
        textWidth = std::min(textWidth, bubbleShare * width() - 2 * textInsetX);
    }
    // In a very narrow row the share less the insets falls below zero: 30 wide gives 23.4 - 28.
    // The floor keeps the width positive.
    textWidth = std::max(textWidth, 2.0);
    const int bubbleWidth = int(std::floor(textWidth + 2 * textInsetX));
    // The minimum is compared too, because a bubble can have the right width by chance without
    // being fixed to it. Doing nothing when both match also keeps a resize from setting off
    // further layout.
    if (bubble_->width() != bubbleWidth || bubble_->minimumWidth() != bubbleWidth) {
        bubble_->setFixedWidth(bubbleWidth);
        text_->noteWidth(bubbleWidth - 2 * textInsetX);
    }
}

void TobrinUserMessageView::requestPhotoCards() {
    // Cards are asked for only while the view is on screen; showEvent repeats the call for a
    // message set earlier.
    if (!message_ || !isVisible()) {
        return;
    }
    const auto ids = TobrinReplyRules::photoReferences(*message_);
    if (ids.empty()) {
        return;
    }
    host_.ask([&](TobrinHost& host) {
        if (ChatSessionModel* session = host.session()) {
            session->requestPhotoCards(ids);
        }
    });
}

void TobrinUserMessageView::rebuildAttachments() {
    // The host's session and its photo cards are read also before a message is shown, so that
    // the observation follows them from the start.
    static const std::map<std::int64_t, ChatPhotoCardStore::State> none;
    ChatSessionModel* session = host_ ? host_.get()->session() : nullptr;
    const auto& states = session ? session->photoCards().states() : none;
    TobrinUserAttachments current;
    if (message_) {
        current = TobrinReplyRules::attachments(*message_, states);
    }
    // The observer also fires for photo cards of other messages. When this message's attachments
    // come out the same, the existing cards stay as they are.
    if (current == shown_) {
        return;
    }
    shown_ = current;

    // takeAt hands over the layout item but not its widget, so both are deleted. It returns null
    // once the layout is empty, which ends the loop.
    while (QLayoutItem* item = attachmentsLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    TobrinHost* host = host_.get();
    // One photo gets a card of its own; two or more share a single list view.
    if (shown_.photos.size() == 1) {
        attachmentsLayout_->addWidget(new TobrinPhotoCardView(shown_.photos.front(), host), 0,
                                      Qt::AlignRight);
    } else if (shown_.photos.size() > 1) {
        attachmentsLayout_->addWidget(new TobrinPhotoListView(shown_.photos, host), 0, Qt::AlignRight);
    }
    for (const auto& file : shown_.files) {
        attachmentsLayout_->addWidget(new TobrinUploadCardView(file), 0, Qt::AlignRight);
    }
    if (!shown_.chips.empty()) {
        QHBoxLayout* chipsLayout = nullptr;
        QWidget* chips = horizontalStack(6, chipsLayout);
        for (const auto& ref : shown_.chips) {
            chipsLayout->addWidget(new TobrinChipView(TobrinReplyRules::chipContent(ref)));
        }
        attachmentsLayout_->addWidget(chips, 0, Qt::AlignRight);
    }
    // Hidden when empty, so that the column leaves neither room nor spacing above the bubble.
    attachments_->setVisible(!shown_.empty());
}

// ---- reply

TobrinReplyView::TobrinReplyView(TobrinHostRef host, QWidget* parent)
    : QWidget(parent)
    , host_(host)
    , column_(new TobrinColumn(12))
    , blocks_(std::move(host)) {
    QHBoxLayout* headerLayout = nullptr;
    header_ = horizontalStack(8, headerLayout);
    headerLayout->addWidget(new TobrinGlyphView(18), 0, Qt::AlignVCenter);
    headerLayout->addWidget(makeSingleLineLabel("Tobrin", TobrinFont::title(), TobrinPalette::ink()), 0,
                            Qt::AlignVCenter);
    TobrinChipView::Content plan;
    plan.title = TobrinTexts::text("chat.mode.plan");
    plan.symbol = "list.bullet.clipboard";
    plan.tone = TobrinChipView::Tone::accent;
    // Built once and kept; update only shows or hides it by the message's kind.
    planPill_ = new TobrinChipView(plan);
    planPill_->setToolTip(QString::fromStdString(plan.title));
    planPill_->setAccessibleName(QString::fromStdString(plan.title));
    planPill_->hide();
    headerLayout->addWidget(planPill_, 0, Qt::AlignVCenter);

    QHBoxLayout* actionsLayout = nullptr;
    actions_ = horizontalStack(8, actionsLayout);
    copyButton_ = new TobrinPlainButton(TobrinFont::small(), TobrinPalette::inkTertiary());
    copyButton_->setTitle(TobrinTexts::text("chat.message.copy"));
    copyButton_->setSymbol("doc.on.doc", 11, FontWeight::regular());
    connect(copyButton_, &QAbstractButton::clicked, this, [this] { copyText(); });
    actionsLayout->addWidget(copyButton_, 0, Qt::AlignVCenter);

    pinSubview(this, column_);
    // Until the first update brings a message, the header is all there is to show.
    column_->replaceArrangedSubviews({header_});
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

TobrinReplyView::~TobrinReplyView() {
    // The copy row is the view's own also while the column does not show it.
    if (!actions_->parentWidget()) {
        delete actions_;
    }
}

void TobrinReplyView::update(const TobrinTranscriptRow& row) {
    const auto* reply = std::get_if<TobrinTranscriptRow::Reply>(&row.value);
    // The live flag counts as a change of its own: when a reply ends with its text unchanged, the
    // copy row may have to appear.
    if (!reply || (message_ && *message_ == reply->message && isLive_ == reply->isLive)) {
        return;
    }
    message_ = reply->message;
    isLive_ = reply->isLive;
    planPill_->setVisible(message_->isPlanMessage());
    showBlocks();
}

TobrinRowMemory TobrinReplyView::memory() const {
    TobrinRowMemory memory;
    for (const auto& [id, view] : blocks_.views()) {
        if (const auto* thinking = dynamic_cast<const TobrinThinkingView*>(view.data());
            thinking && thinking->isOpen()) {
            memory.openThinking.insert(id);
        }
    }
    // Sections recalled whose views are still to come.
    memory.openThinking.insert(recalledOpen_.begin(), recalledOpen_.end());
    return memory;
}

// Only stores the ids, replacing any still waiting. The sections open in the next showBlocks, so
// call this before the update that brings the message.
void TobrinReplyView::recall(TobrinRowMemory memory) {
    recalledOpen_ = std::move(memory.openThinking);
}

bool TobrinReplyView::isBusy() const {
    for (const auto& [id, view] : blocks_.views()) {
        if (const auto* block = dynamic_cast<const TobrinBlockView*>(view.data()); block && block->isBusy()) {
            return true;
        }
    }
    return false;
}

// Brings the column in line with the message, making a limited number of new block views per call
// and asking for another call if some are left. It reads message_ afresh each time, so an update
// between two steps is picked up by the next.
void TobrinReplyView::showBlocks() {
    if (!message_) {
        return;
    }
    std::vector<TobrinReplyBlock> blocks = TobrinReplyBlock::blocks(*message_);
    // The blocks up to the batch of new views this step makes; the rest come in the next steps.
    std::size_t made = 0, shown = 0;
    // Blocks that already have a view cost nothing; only new ones count against the batch. Were
    // newViewsPerStep 3, a reply of five new blocks would show three, then on the next call pass
    // those three freely and add the last two. Stopping at the first block over the limit keeps
    // the shown ones an unbroken run from the top.
    while (shown < blocks.size() && (blocks_.view(blocks[shown].id()) || made++ < newViewsPerStep)) {
        ++shown;
    }
    const bool whole = shown == blocks.size();
    blocks.erase(blocks.begin() + std::ptrdiff_t(shown), blocks.end());
    std::vector<QWidget*> views{header_};
    for (QWidget* view : blocks_.apply(blocks)) {
        views.push_back(view);
    }
    // The copy row waits for the last block, or it would stand under half a reply and move down
    // with each step.
    if (whole && TobrinReplyRules::showsCopyRow(*message_, isLive_)) {
        views.push_back(actions_);
    }
    column_->replaceArrangedSubviews(views);
    blocks_.release();
    // An id whose view is not made yet stays for a later step. One that is opened is erased, so a
    // section the user closes afterwards is not opened again by the next call.
    for (auto open = recalledOpen_.begin(); open != recalledOpen_.end();) {
        auto* thinking = dynamic_cast<TobrinThinkingView*>(blocks_.view(*open));
        if (!thinking) {
            ++open;
            continue;
        }
        // flip toggles, so calling it on an open section would close it.
        if (!thinking->isOpen()) {
            thinking->flip();
        }
        open = recalledOpen_.erase(open);
    }
    // The flag keeps one timer pending at most, however many updates arrive meanwhile.
    if (!whole && !moreBlocksAsked_) {
        moreBlocksAsked_ = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared before the call, so that showBlocks can ask for a further step; otherwise
            // the chain would end here with blocks still left.
            moreBlocksAsked_ = false;
            showBlocks();
        });
    }
}

void TobrinReplyView::copyText() {
    if (!message_) {
        return;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // Taken from the message, not from the views, so the copy is complete even while blocks are
    // still being added.
    clipboard->setText(QString::fromStdString(message_->text()));
    showCopyGlyph(true);
    postAccessibilityAnnouncement("Copied", false);
    // Each click restores the button on its own; a view gone by then is left alone.
    QTimer::singleShot(copyFeedbackMs, this, [this] { showCopyGlyph(false); });
}

void TobrinReplyView::showCopyGlyph(bool copied) {
    copied_ = copied;
    copyButton_->setSymbol(copied ? "checkmark" : "doc.on.doc", 11, FontWeight::regular());
    copyButton_->setTint(copied ? TobrinPalette::accentInk() : TobrinPalette::inkTertiary());
}

// ---- awaiting

TobrinAwaitingView::TobrinAwaitingView(QWidget* parent)
    : QWidget(parent)
    , label_(makeSingleLineLabel(TobrinTexts::text("chat.message.pending"), TobrinFont::body(),
                                 TobrinPalette::inkTertiary()))
    , spinner_(new SpinnerView(16, 3.5, 7, 1.6, 8)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new TobrinGlyphView(18), 0, Qt::AlignVCenter);
    layout->addWidget(label_, 0, Qt::AlignVCenter);
    layout->addWidget(spinner_, 0, Qt::AlignVCenter);
    // Takes up the rest of the row, keeping glyph, label and spinner together at the leading edge.
    layout->addStretch(1);
    setAccessibleName(QString::fromStdString(label_->text()));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    spinner_->start();
}

TobrinAwaitingView::~TobrinAwaitingView() = default;

// The line looks the same for any row, so there is nothing to take from it.
void TobrinAwaitingView::update(const TobrinTranscriptRow&) {}

void TobrinAwaitingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The spinner stops while hidden; it spins again unless motion is to be reduced.
    spinner_->start();
}

} // namespace korvane
