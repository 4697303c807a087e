/*
 * Builds the message composer and keeps it in step with the current chat session. Typed text goes
 * through textChanged() into the session's draft and comes back through refreshDraft(); both write
 * only on a difference, which ends the loop. Observers run the refreshes that redraw the parts
 * from the session, and clicks and keys act on the session rather than on the widgets. Keys,
 * pastes and drags over the text reach the input first, which hands them to the composer or leaves
 * them to QTextEdit. Replaced chips and rows go through retire(), since the click that removed
 * them may still be running.
 */
#include "KorvaneApp/AssistantScreen/TobrinComposerView.h"

#include "Concurrency/GuiThread.h"
#include "KorvaneApp/AssistantScreen/TobrinComposerRules.h"
#include "KorvaneApp/AssistantScreen/TobrinDrag.h"
#include "KorvaneApp/AssistantScreen/TobrinInteractiveViews.h"
#include "KorvaneApp/AssistantScreen/TobrinKit.h"
#include "KorvaneApp/AssistantScreen/TobrinOptionsPopover.h"
#include "KorvaneApp/Widgets/BitmapImage.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/ChromeLabels.h"
#include "KorvaneApp/Widgets/FittingLabel.h"
#include "KorvaneApp/Widgets/PinLayout.h"
#include "KorvaneApp/Widgets/SoftShadow.h"
#include "KorvaneApp/Widgets/SurfaceView.h"
#include "KorvaneAppCore/assistant/ChatSessionModel.h"
#include "KorvaneAppCore/assistant/TobrinTexts.h"
#include "UI/Accessibility.h"
#include "UI/Appearance.h"
#include "UI/Label.h"

#include <QAbstractTextDocumentLayout>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>
#include <cmath>

namespace korvane {

namespace {

using namespace TobrinComposerRules;

// The height of one line of `font` as the input lays it out, rounded up.
double lineHeightOf(const QFont& font) {
    // Measured with a text document instead of font metrics, because updateInputHeight() compares
    // it with the size of the input's own document. Font and margin must therefore match the
    // input's.
    QTextDocument document;
    document.setDefaultFont(font);
    document.setDocumentMargin(0);
    document.setPlainText(QStringLiteral("X"));
    // Rounding up leaves room for eight real lines: at 19.2 a line they need 153.6, while the
    // limit is worked out from 20 and allows 160.
    return std::ceil(document.size().height());
}

// A row of the "/" list: the slash name in the mono face (semibold in the first row), then the
// skill's name, on a borderless button that tints under the pointer.
class SkillRowButton final : public TobrinChooseButton {
public:
    // The two labels draw the text of the row, and paintEvent() draws only the tint behind them.
    SkillRowButton(const AssistantSkillOption& skill, bool first, std::function<void()> choose)
        : TobrinChooseButton({}, [choose = std::move(choose)](TobrinChooseButton*) { choose(); }) {
        setFlat(true);
        // A click leaves the focus in the input, where the list lives.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 4, 0, 4);
        row->setSpacing(0);
        auto* slash = new Label(skill.command());
        slash->setFont(Brand::monoFont(12, first ? FontWeight::semibold() : FontWeight::regular()));
        slash->setTextColor(TobrinPalette::accentInk());
        auto* name = new Label("  " + skill.name);
        name->setFont(TobrinFont::small());
        name->setTextColor(TobrinPalette::inkSecondary());
        name->setLineBreakMode(Label::LineBreakMode::byTruncatingTail);
        name->setHorizontalCompressionResistance(250);
        // The labels let the mouse through, so that hover and clicks reach the button under them.
        // They are also kept out of accessibility, because the button's own name already holds
        // both texts.
        for (Label* label : {slash, name}) {
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            Accessibility::setElement(label, false);
            row->addWidget(label, 0, Qt::AlignVCenter);
        }
        row->addStretch(1);
        setAccessibleName(QString::fromStdString(skill.command() + "  " + skill.name));
        setToolTip(QString::fromStdString(skill.description));
    }

    // A button works out its size from its own text and icon and ignores a layout put inside it,
    // so the layout is asked here.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    // A minimum width of 0 lets the row become narrower than its text; the name is then truncated.
    QSize minimumSizeHint() const override { return {0, layout()->minimumSize().height()}; }

protected:
    // The base class is not called, so no button frame appears, and a row neither hovered nor
    // pressed paints nothing.
    void paintEvent(QPaintEvent*) override {
        if (!underMouse() && !isDown()) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(
            path, interactionTint(Qt::transparent, underMouse(), isDown(), Appearance::effective(this)));
    }
};

// A file's local preview as the chip's 18-point picture.
Image previewImage(const Bitmap& bitmap) {
    // The drawing function can run long after the attachment is gone, so it holds a bitmap of its
    // own instead of the reference.
    auto kept = std::make_shared<Bitmap>(bitmap);
    return Image::drawn(QSizeF(18, 18), false, [kept](QPainter& painter, const QRectF& rect) {
        const QImage image = imageOfBitmap(*kept);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Fills the square and crops the overhang evenly. A 100 by 50 picture drawn at 18 by 18
        // scales to 36 by 18, so the source is 100 * 18 / 36 = 50 wide and 50 high, starting at x
        // = 25 and y = 0.
        const QSizeF size = QSizeF(image.size()).scaled(rect.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF source((image.width() - image.width() * rect.width() / size.width()) / 2,
                            (image.height() - image.height() * rect.height() / size.height()) / 2,
                            image.width() * rect.width() / size.width(),
                            image.height() * rect.height() / size.height());
        painter.drawImage(rect, image, source);
    });
}

// A drag or drop the composer takes is a copy; one it refuses goes on to whoever is under it.
void answer(QDropEvent& event, bool take) {
    if (take) {
        // Set to copy even when the source proposes a move, because a source may delete its
        // original after a move.
        event.setDropAction(Qt::CopyAction);
        event.accept();
    } else {
        event.ignore();
    }
}

// Runs `act` on the session while it is alive.
template <class Act> std::function<void()> onSession(ChatSessionModel& session, Act act) {
    // The action stays bound to the session it was made for, not to the one current at the click,
    // so a leftover chip of an earlier chat cannot change the new one. The weak pointer keeps the
    // chip from holding a closed session alive.
    return [weak = session.weak_from_this(), act = std::move(act)] {
        if (auto alive = weak.lock()) {
            act(*alive);
        }
    };
}

} // namespace

// ---- input

TobrinInputTextView::TobrinInputTextView(QWidget* parent)
    : QTextEdit(parent) {
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Only the starting state: updateInputHeight() allows the bar once the text outgrows the
    // highest input.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUndoRedoEnabled(true);
    // Tab and Shift+Tab leave the input for the composer's buttons and the rest of the window;
    // a message has no use for tab characters.
    setTabChangesFocus(true);
    // Without a margin the document's size is the text alone, as inputHeight() expects; it adds
    // the insets itself.
    document()->setDocumentMargin(0);
    // The text sits 2 points inside the input's top and bottom.
    setViewportMargins(0, 2, 0, 2);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
}

// Setting the parent makes the input the owner of the overlay. Passing null only forgets the
// pointer and leaves the former overlay where it is.
void TobrinInputTextView::setOverlay(QWidget* overlay) {
    overlay_ = overlay;
    if (overlay) {
        overlay->setParent(this);
        placeOverlay();
    }
}

void TobrinInputTextView::placeOverlay() {
    if (!overlay_) {
        return;
    }
    // The offset of 2 equals the top viewport margin, which puts the overlay on the first line of
    // text. Raising keeps it above the viewport, a child widget of the same input.
    overlay_->setGeometry(0, 2, width(), overlay_->sizeHint().height());
    overlay_->raise();
}

void TobrinInputTextView::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    placeOverlay();
}

void TobrinInputTextView::focusInEvent(QFocusEvent* event) {
    QTextEdit::focusInEvent(event);
    // The composer passes its focus state to the session when it asks for the skill query, so
    // gaining and losing the focus both refresh the skill list.
    if (composer_) {
        composer_->setFocused(true);
    }
}

void TobrinInputTextView::focusOutEvent(QFocusEvent* event) {
    QTextEdit::focusOutEvent(event);
    if (composer_) {
        composer_->setFocused(false);
    }
}

void TobrinInputTextView::keyPressEvent(QKeyEvent* event) {
    // Without a composer the input behaves as a plain QTextEdit.
    if (composer_) {
        using Command = TobrinComposerView::Command;
        const int key = event->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Shift is the one modifier looked at, so Enter with Control, for example, counts as
            // sending. doCommand() takes both forms, which keeps QTextEdit from adding a line
            // break of its own.
            const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
            if (composer_->doCommand(shift ? Command::insertLineBreak : Command::insertNewline)) {
                event->accept();
                return;
            }
        } else if (key == Qt::Key_Escape) {
            if (composer_->doCommand(Command::cancelOperation)) {
                event->accept();
                return;
            }
            // Not ours: whoever holds the input may take it.
            event->ignore();
            return;
        }
    }
    QTextEdit::keyPressEvent(event);
}

void TobrinInputTextView::inputMethodEvent(QInputMethodEvent* event) {
    // Stored before the base class handles the event, since that can change the text and run
    // textChanged() before it returns.
    preedit_ = event->preeditString();
    QTextEdit::inputMethodEvent(event);
}

bool TobrinInputTextView::canInsertFromMimeData(const QMimeData* source) const {
    // QTextEdit does not know the format of a dragged reference, and canPaste() goes by this
    // answer, so the format is added to those it accepts.
    return QTextEdit::canInsertFromMimeData(source) || source->hasFormat(TobrinDrag::pasteboardType());
}

void TobrinInputTextView::insertFromMimeData(const QMimeData* source) {
    // A paste: the composer takes references, files and lone pictures; text arrives plain.
    if (composer_ && composer_->paste(*source)) {
        return;
    }
    if (source->hasText()) {
        textCursor().insertText(source->text());
    }
}

void TobrinInputTextView::dragEnterEvent(QDragEnterEvent* event) {
    // Plain text and whatever else gives an empty payload keep QTextEdit's own handling, with its
    // drop caret. The move and drop handlers make the same test, so that one drag is treated alike
    // from start to end.
    if (!composer_ || TobrinDrag::read(*event->mimeData()).empty()) {
        QTextEdit::dragEnterEvent(event);
        return;
    }
    answer(*event, composer_->dragEntered(*event->mimeData()));
}

void TobrinInputTextView::dragMoveEvent(QDragMoveEvent* event) {
    if (!composer_ || TobrinDrag::read(*event->mimeData()).empty()) {
        QTextEdit::dragMoveEvent(event);
        return;
    }
    // Repeats the answer given on entering, which dragEntered() left in the highlight flag, so the
    // session is not asked again at each move.
    answer(*event, composer_->dropHighlight());
}

void TobrinInputTextView::dragLeaveEvent(QDragLeaveEvent* event) {
    // Both sides are told, as the input does not remember whether the composer or QTextEdit was
    // handling the drag.
    if (composer_) {
        composer_->dragExited();
    }
    QTextEdit::dragLeaveEvent(event);
}

void TobrinInputTextView::dropEvent(QDropEvent* event) {
    if (!composer_ || TobrinDrag::read(*event->mimeData()).empty()) {
        QTextEdit::dropEvent(event);
        return;
    }
    answer(*event, composer_->performDrop(*event->mimeData()));
}

// ---- composer

TobrinComposerView::TobrinComposerView(TobrinHostRef host, QWidget* parent)
    : QWidget(parent)
    , host_(std::move(host)) {
    GuiThread::assertIsolated();
    // The widgets must exist before the observers below are made, because the refreshes use them
    // without checking for null.
    build();
    setAcceptDrops(true);
    observers_.emplace_back([this] { refreshDraft(); });
    observers_.emplace_back([this] { refreshTray(); });
    observers_.emplace_back([this] { refreshChips(); });
    observers_.emplace_back([this] { refreshControls(); });
    observers_.emplace_back([this] { refreshSkillList(); });
}

std::size_t TobrinComposerView::pendingTasks() const {
    // Adds the composer's own work, such as loading skills, to the deliveries of dropped or pasted
    // content.
    return lifetime_.taskCount() + TobrinDropDelivery::running(deliveries_);
}

TobrinComposerView::~TobrinComposerView() {
    // The observers go first so that no refresh runs on a composer being taken apart. The popover
    // is closed next, while the members its close handler touches still exist.
    observers_.clear();
    closeOptions(false);
    for (const QPointer<QWidget>& view : retired_) {
        // A view whose deleteLater() has already run is null here, and deleting null does nothing.
        // Deleting one still waiting also cancels its pending deletion.
        delete view.data();
    }
}

// A view the composer no longer shows: out of sight at once, deleted once the event that may
// have led here (a click on it) is over, and with the composer at the latest.
void TobrinComposerView::retire(QWidget* view) {
    view->hide();
    view->deleteLater();
    // Entries already deleted are dropped at each call, so the list does not grow with every
    // refresh of a long chat.
    std::erase_if(retired_, [](const QPointer<QWidget>& gone) { return gone.isNull(); });
    retired_.emplace_back(view);
}

ChatSessionModel* TobrinComposerView::session() const {
    // Asked anew at each use, because the host may be gone or may have moved to another chat.
    // Callers have to handle null, and the refreshes then leave the composer as it was last drawn.
    TobrinHost* host = host_.get();
    return host ? host->session() : nullptr;
}

void TobrinComposerView::build() {
    surface_ = new SurfaceView;
    surface_->setFillColor(TobrinPalette::surface());
    surface_->setStrokeColor(TobrinPalette::line());
    surface_->setCornerRadius(22);
    pinSubview(this, surface_);
    // A faint shadow a little below the surface lifts it off the page.
    shadow_ = SoftShadow::beneath(
        this,
        {.cornerRadius = 22, .blur = 12, .offset = QPointF(0, 2), .color = QColor::fromRgbF(0, 0, 0, 0.06)});

    input_ = new TobrinInputTextView;
    input_->setComposer(this);
    input_->document()->setDefaultFont(TobrinFont::body().qfont());
    input_->setFont(TobrinFont::body().qfont());
    input_->setAccessibleName(QString::fromStdString(TobrinTexts::text("chat.composer.label")));
    lineHeight_ = lineHeightOf(TobrinFont::body().qfont());
    // The exact height is kept here while the widget gets it rounded up, so that later comparisons
    // are not made against a rounded value. With a line of 20 the input starts at 24.
    inputHeight_ = lineHeight_ + verticalInsets;
    input_->setFixedHeight(int(std::ceil(inputHeight_)));
    input_->setMinimumWidth(0);
    input_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(input_, &QTextEdit::textChanged, this, [this] { textChanged(); });
    // Catches changes of height without a change of text, such as one line wrapping into two when
    // the window narrows. The connection belongs to the layout of this document, so giving the
    // input another document would need a new one.
    connect(input_->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { updateInputHeight(); });

    placeholder_ = new TobrinPlaceholderField;
    placeholder_->label()->setFont(TobrinFont::body());
    placeholder_->label()->setTextColor(TobrinPalette::inkTertiary());
    placeholder_->label()->setLineBreakMode(Label::LineBreakMode::byTruncatingTail);
    placeholder_->label()->setHorizontalCompressionResistance(250);
    // A screen reader gets the accessible name of the input instead, so the placeholder is not
    // read out as a second element.
    Accessibility::setElement(placeholder_, false);
    Accessibility::setElement(placeholder_->label(), false);
    input_->setOverlay(placeholder_);

    trayNotice_ = makeWrappingLabel({}, TobrinFont::small(), Brand::warning());
    trayNotice_->setHorizontalCompressionResistance(250);
    // The notice, the skill list and the tray start hidden, because refreshGaps() leaves out
    // hidden parts and none of them has content yet.
    trayNotice_->hide();

    skillList_ = new TobrinColumn(0);
    skillList_->hide();

    tray_ = new TobrinFlowView;
    tray_->flow().setSpacing(6);
    tray_->hide();

    plus_ = new TobrinRoundButton(TobrinRoundButton::Glyph::symbol("plus"),
                                  TobrinTexts::text("tobrinStudio.options.open"), TobrinPalette::raised(),
                                  TobrinPalette::inkSecondary(), 32);
    plus_->setBorder(TobrinPalette::line());
    // The filter lets the composer note whether the button was last used by key or by mouse, for
    // showOptions() to pass on.
    plus_->installEventFilter(this);
    connect(plus_, &QAbstractButton::clicked, this, [this] { showOptions(plus_); });

    library_ = new TobrinPillButton(TobrinTexts::text("tobrinStudio.library"), "photo.on.rectangle.angled");
    library_->setToolTip(QString::fromStdString(TobrinTexts::text("tobrinStudio.library.hint")));
    connect(library_, &QAbstractButton::clicked, this, [this] { toggleLibrary(); });

    auto* chips = new QWidget;
    chipRow_ = new QHBoxLayout(chips);
    chipRow_->setContentsMargins(0, 0, 0, 0);
    chipRow_->setSpacing(6);

    hint_ = makeSingleLineLabel("Enter send · Shift+Enter new line",
                                Brand::monoFont(11, FontWeight::regular()), TobrinPalette::inkTertiary());
    hint_->setHorizontalCompressionResistance(100);
    Accessibility::setElement(hint_, false);

    send_ = new TobrinRoundButton(TobrinRoundButton::Glyph::symbol("arrow.up"),
                                  TobrinTexts::text("chat.composer.send"), TobrinPalette::accent(),
                                  TobrinPalette::onAccent(), 32);
    // refreshControls() gives the disabled button colours of its own, so dimming on top of them is
    // turned off.
    send_->setDimsWhenDisabled(false);
    connect(send_, &QAbstractButton::clicked, this, [this] { sendOrStop(); });

    auto* bottom = new QWidget;
    auto* row = new QHBoxLayout(bottom);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(plus_, 0, Qt::AlignVCenter);
    row->addWidget(library_, 0, Qt::AlignVCenter);
    row->addWidget(chips, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(hint_, 0, Qt::AlignVCenter);
    row->addSpacing(4);
    row->addWidget(send_, 0, Qt::AlignVCenter);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(tray_);
    // One spacer goes in above each of these views. The order has to match the array in
    // refreshGaps(), where the spacer at index i lies directly after the part at index i.
    for (QWidget* view : std::initializer_list<QWidget*>{trayNotice_, skillList_, input_, bottom}) {
        auto* gap = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
        gaps_.push_back(gap);
        column->addItem(gap);
        column->addWidget(view);
    }
    pinSubview(surface_, content, 16, 18, 10, 10);
    refreshGaps();
    refreshInputColors();
}

// The column's gaps: 12 between shown parts, 8 after the tray; a hidden part takes none.
void TobrinComposerView::refreshGaps() {
    // With the tray and the input shown and the two parts between them hidden, the gaps come out
    // as 0, 0, 8 and 12. With the input alone they are 0, 0, 0 and 12.
    const QWidget* views[] = {tray_, trayNotice_, skillList_, input_};
    const QWidget* previous = nullptr;
    for (std::size_t i = 0; i < gaps_.size(); ++i) {
        // isHidden() tells what was set on the part itself, whereas isVisible() would also be
        // false while the window is not on show and would close the gaps.
        if (!views[i]->isHidden()) {
            previous = views[i];
        }
        // The bottom row is not in the array, so the last spacer has no next part and counts as
        // standing before a shown one.
        const QWidget* next = i + 1 < gaps_.size() ? views[i + 1] : nullptr;
        const bool shown = !next || !next->isHidden();
        const int gap = !shown || !previous ? 0 : previous == tray_ ? 8 : 12;
        gaps_[i]->changeSize(0, gap, QSizePolicy::Minimum, QSizePolicy::Fixed);
    }
    // Changing the size of a spacer does not tell the layout, which would go on using its cached
    // sizes until something else invalidated it.
    if (auto* layout = input_->parentWidget() ? input_->parentWidget()->layout() : nullptr) {
        layout->invalidate();
    }
}

void TobrinComposerView::refreshInputColors() {
    // A palette holds resolved colours, so this has to run again when the appearance or the
    // read-only state changes.
    QPalette palette = input_->palette();
    const QColor ink = TobrinPalette::ink().resolve(this);
    QColor text = ink;
    text.setAlphaF(input_->isReadOnly() ? 0.5f : 1.0f);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Highlight, TobrinPalette::accent().resolve(this).lighter(150));
    palette.setColor(QPalette::HighlightedText, ink);
    input_->setPalette(palette);
    input_->viewport()->setPalette(palette);
}

// ---- refreshes

void TobrinComposerView::refreshDraft() {
    ChatSessionModel* s = session();
    if (!s) {
        return;
    }
    const std::string& draft = s->draft();
    const QString text = QString::fromStdString(draft);
    // The text is left alone while an input method is composing, as replacing it would break the
    // composition. The comparison spares the caret: what the user has just typed comes back from
    // the session unchanged and must not move it to the end.
    if (!input_->hasMarkedText() && input_->toPlainText() != text) {
        // Through the cursor, so that the change can be undone like typing.
        QTextCursor cursor(input_->document());
        cursor.select(QTextCursor::Document);
        // Inserting runs textChanged() before it returns, which writes to the session only if its
        // text differs from the draft.
        cursor.insertText(text);
        cursor.movePosition(QTextCursor::End);
        input_->setTextCursor(cursor);
    }
    placeholder_->setVisible(draft.empty());
    placeholder_->label()->setText(TobrinTexts::text(s->composerPlaceholderKey()));
    updateInputHeight();
}

void TobrinComposerView::textChanged() {
    ChatSessionModel* s = session();
    if (!s) {
        return;
    }
    const std::string text = input_->toPlainText().toStdString();
    // Setting an equal draft would be a needless change of the session each time refreshDraft()
    // fills the input.
    if (text != s->draft()) {
        s->setDraft(text);
    }
    // The placeholder, the height and the list are brought up to date here as well as in the
    // refreshes, so that they follow the key within the same event.
    placeholder_->setVisible(text.empty());
    updateInputHeight();
    refreshSkillList();
}

void TobrinComposerView::updateInputHeight() {
    const double used = input_->document()->size().height();
    const InputHeight next = TobrinComposerRules::inputHeight(used, lineHeight_);
    // Height and scroll bar are set only on a change. Each can cause a new layout, which leads
    // back here through the document's size or a layout request, and the comparison is what ends
    // that round.
    if (heightChanges(inputHeight_, next.height)) {
        inputHeight_ = next.height;
        input_->setFixedHeight(int(std::ceil(inputHeight_)));
    }
    const auto policy = next.scroller ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    if (input_->verticalScrollBarPolicy() != policy) {
        input_->setVerticalScrollBarPolicy(policy);
    }
}

bool TobrinComposerView::showsScroller() const {
    return input_->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
}

void TobrinComposerView::refreshTray() {
    ChatSessionModel* s = session();
    if (!s) {
        return;
    }
    // Chips of another session are all dropped, even where an identifier would match, because
    // their actions are bound to the session they were made for. A weak pointer rather than an
    // address is kept, so a new session placed where a deleted one was is not mistaken for it.
    if (traySession_.lock().get() != s) {
        traySession_ = s->weak_from_this();
        for (auto& [id, chip] : trayChips_) {
            retire(chip);
        }
        trayChips_.clear();
    }
    std::map<std::string, TobrinChipView*> next;
    std::vector<QWidget*> views;
    // Reuses the chip with this identifier or makes one, and records it in the new map. The maker
    // runs at once or not at all, so it may refer to the loop's variables; the actions inside it
    // run later and hold copies.
    auto place = [&](const std::string& id, auto make) {
        TobrinChipView* chip = nullptr;
        if (auto found = trayChips_.find(id); found != trayChips_.end()) {
            chip = found->second;
        } else {
            chip = make();
        }
        next[id] = chip;
        views.push_back(chip);
    };
    for (const AssistantContextRefData& ref : s->contextRefs().refs()) {
        place(chipIdentifier(ref), [&] {
            return new TobrinChipView(chipContent(ref),
                                      onSession(*s, [key = ref.key()](ChatSessionModel& alive) {
                                          alive.contextRefs().remove(key);
                                      }));
        });
    }
    for (const ChatAttachmentStore::Item& item : s->attachments().items()) {
        place(chipIdentifier(item), [&] {
            TobrinChipView::Content content = chipContent(item);
            // chipContent() leaves the picture out. The identifier says whether there is a
            // preview, so a chip made before it arrived is replaced by one that has it.
            if (item.localPreview) {
                content.image = previewImage(*item.localPreview);
            }
            std::function<void()> retry;
            // Only a failed upload gets a retry action. Since the state is part of the identifier,
            // the action comes and goes with a new chip.
            if (item.isFailed()) {
                retry =
                    onSession(*s, [id = item.id](ChatSessionModel& alive) { alive.attachments().retry(id); });
            }
            return new TobrinChipView(
                std::move(content),
                onSession(*s, [id = item.id](ChatSessionModel& alive) { alive.attachments().remove(id); }),
                std::move(retry));
        });
    }
    for (const AssistantSkillOption& skill : s->invokedSkills()) {
        place(chipIdentifier(skill), [&] {
            return new TobrinChipView(
                chipContent(skill),
                onSession(*s, [id = skill.id](ChatSessionModel& alive) { alive.removeSkill(id); }));
        });
    }
    // Chips no longer wanted are retired before the assignment below, which drops the map that
    // still names them.
    for (auto& [id, chip] : trayChips_) {
        if (!next.contains(id)) {
            retire(chip);
        }
    }
    trayChips_ = std::move(next);
    // The vector keeps the order of the tray: references, then files, then skills. The map is
    // sorted by identifier and serves only to find chips again.
    tray_->setItems(views);
    tray_->setVisible(!views.empty());

    // One failed file is enough, and several still give a single line in the notice.
    bool failed = false;
    for (const auto& item : s->attachments().items()) {
        failed = failed || item.isFailed();
    }
    const auto lines = noticeLines(s->contextRefs().lastRejection(), s->attachments().lastRejection(), failed,
                                   s->skillLimitReached());
    std::string notice;
    for (const auto& line : lines) {
        // The break goes in front of each line but the first, so no empty line stands at either
        // end.
        notice += (notice.empty() ? "" : "\n") + line;
    }
    trayNotice_->setText(notice);
    trayNotice_->setVisible(!lines.empty());
    // Runs after both visibilities are set, since the gaps are worked out from them.
    refreshGaps();
}

void TobrinComposerView::refreshChips() {
    ChatSessionModel* s = session();
    if (!s) {
        return;
    }
    for (TobrinChipView* chip : chipViews_) {
        // A retired chip lives on until its deletion is handled, so it is taken out of the row
        // first and no longer has a place there. Unlike the tray, this row is made anew at each
        // refresh.
        chipRow_->removeWidget(chip);
        retire(chip);
    }
    chipViews_.clear();
    for (const ModeChip& mode : modeChips(*s)) {
        std::function<void()> remove;
        switch (mode.kind) {
        case ModeChip::Kind::plan:
            remove = onSession(*s, [](ChatSessionModel& alive) {
                // Asked at the click and not when the chip is made, because a turn may have
                // started in between; the click then does nothing. The picture model's chip has
                // the same check, while the model's chip resets at any time.
                if (!alive.isBusy()) {
                    alive.setMode(AssistantMode::Case::edit);
                }
            });
            break;
        case ModeChip::Kind::model:
            remove = onSession(*s, [](ChatSessionModel& alive) { alive.resetModelSettings(); });
            break;
        case ModeChip::Kind::pictureModel:
            remove = onSession(*s, [](ChatSessionModel& alive) {
                if (!alive.isBusy()) {
                    alive.resetImageModel();
                }
            });
            break;
        }
        auto* chip = new TobrinChipView(mode.content, std::move(remove));
        chipRow_->addWidget(chip, 0, Qt::AlignVCenter);
        chipViews_.push_back(chip);
    }
}

void TobrinComposerView::refreshControls() {
    ChatSessionModel* s = session();
    if (!s) {
        return;
    }
    const bool blocked = s->isBlocked();
    const bool busy = s->isBusy();
    const bool canSend = s->canSendDraft();
    // Has to come before refreshInputColors(), which draws the text at half strength when the
    // input is read-only.
    input_->setReadOnly(blocked);
    // Read-only alone still takes the focus and the keys and drops them unseen; disabled, the
    // input is plainly closed while the notice above says why.
    input_->setEnabled(!blocked);
    refreshInputColors();
    plus_->setEnabled(!blocked);
    library_->setEnabled(!blocked);
    plus_->update();
    library_->update();
    if (blocked) {
        // The focus is not given back, as the input has just been disabled.
        closeOptions(false);
    }
    const SendButton look = sendButton(busy, blocked, canSend);
    send_->setEnabled(look.enabled);
    // One button serves both purposes. This branch changes only its look; sendOrStop() decides
    // again at the click.
    if (look.stop) {
        send_->configure(TobrinRoundButton::Glyph::stop(), TobrinTexts::text("chat.composer.stop"));
        send_->setFill(TobrinPalette::surface());
        send_->setBorder(TobrinPalette::lineStrong());
        send_->setGlyphColor(TobrinPalette::ink());
    } else {
        send_->configure(TobrinRoundButton::Glyph::symbol("arrow.up"),
                         TobrinTexts::text("chat.composer.send"));
        // The disabled look is made here with a line-coloured fill and a fainter arrow. Border and
        // fill are set in both branches, so nothing of the stop look remains.
        send_->setFill(look.enabled ? TobrinPalette::accent() : TobrinPalette::line());
        send_->setBorder(std::nullopt);
        send_->setGlyphColor(look.enabled ? TobrinPalette::onAccent() : TobrinPalette::inkTertiary());
    }
    hint_->setVisible(!busy);
}

void TobrinComposerView::refreshSkillList() {
    ChatSessionModel* s = session();
    if (!s) {
        return;
    }
    const std::optional<std::string> query = s->skillQuery(isFocused_);
    const bool loaded = s->skillsLoaded();
    // Skills are loaded only once a query needs them, and the refresh goes on meanwhile with what
    // the session already has.
    if (query && !loaded) {
        loadSkillsIfNeeded(*s);
    }
    const SkillList list = TobrinComposerRules::skillList(query, s->skills(), loaded);
    std::vector<QWidget*> rows;
    for (std::size_t i = 0; i < list.rows.size(); ++i) {
        // The rows are made anew at each refresh, and each action holds its own copy of the skill,
        // as the list it came from ends with this call.
        rows.push_back(new SkillRowButton(
            list.rows[i], i == 0,
            onSession(*s, [skill = list.rows[i]](ChatSessionModel& alive) { alive.pickSkill(skill); })));
    }
    if (list.message) {
        Label* line = makeSingleLineLabel(*list.message, TobrinFont::small(), TobrinPalette::inkTertiary());
        // The message joins the rows so that the next refresh retires it in the same way.
        rows.push_back(line);
    }
    // The new rows take the place of the old ones first, and the old ones are retired after that.
    // Picking a skill can lead here from a click on an old row, which therefore must not be
    // deleted at once.
    skillList_->replaceArrangedSubviews(rows);
    for (QWidget* row : skillRows_) {
        retire(row);
    }
    skillRows_ = std::move(rows);
    skillList_->setVisible(list.shown);
    refreshGaps();
}

void TobrinComposerView::loadSkillsIfNeeded(ChatSessionModel& s) {
    // Both the skill list and the options popover ask for a load, and the flag lets one run at a
    // time. If a load ends with the skills still not loaded, the next request starts another.
    if (loadingSkills_ || s.skillsLoaded()) {
        return;
    }
    loadingSkills_ = true;
    // The load keeps the session's list when it fails; only a cancellation ends it early, when
    // the composer goes.
    lifetime_.spawn([this, load = s.refreshSkills()]() mutable -> Async<void> {
        co_await std::move(load);
        loadingSkills_ = false;
    });
}

// ---- actions

bool TobrinComposerView::doCommand(Command command) {
    GuiThread::assertIsolated();
    ChatSessionModel* s = session();
    switch (command) {
    case Command::insertLineBreak:
        // Works without a session and goes through the cursor, so the break replaces a selection
        // and can be undone.
        input_->textCursor().insertText(QStringLiteral("\n"));
        return true;
    case Command::insertNewline:
        if (s && !s->isBlocked()) {
            // The current skill query goes along with the request, so the session knows whether
            // the "/" list is open as Enter is pressed.
            s->commitComposer(s->skillQuery(isFocused_));
        }
        // The key counts as handled even if nothing was sent; otherwise QTextEdit would add a line
        // break in a blocked chat.
        return true;
    case Command::cancelOperation:
        // Escape is taken only while a turn runs. At other times false lets the key go on to the
        // widgets around the input.
        if (s && s->isBusy()) {
            s->stop();
            return true;
        }
        return false;
    }
    return false;
}

void TobrinComposerView::sendOrStop() {
    GuiThread::assertIsolated();
    ChatSessionModel* s = session();
    if (!s) {
        return;
    }
    // The session is asked again instead of trusting the look of the button, as the turn may have
    // ended or begun since it was drawn.
    if (s->isBusy()) {
        s->stop();
    } else if (s->canSendDraft()) {
        s->submitDraft();
    }
}

void TobrinComposerView::toggleLibrary() {
    GuiThread::assertIsolated();
    host_.ask([](TobrinHost& host) { host.toggleLibrary(); });
}

void TobrinComposerView::showOptions(QWidget* anchor) {
    GuiThread::assertIsolated();
    // A second click on the button closes the popover.
    if (options_) {
        closeOptions(true);
        return;
    }
    ChatSessionModel* s = session();
    if (!s) {
        return;
    }
    if (!s->skillsLoaded()) {
        loadSkillsIfNeeded(*s);
    }
    auto popover = std::make_shared<TobrinOptionsPopover>(*s, host_);
    // Runs however the popover is closed, so the button does not stay active when the popover
    // closes by itself. The subscription is tied to the composer's lifetime, as the handler uses
    // its members.
    popover->onClose.subscribe(lifetime_, [this] {
        options_.reset();
        plus_->setActive(false);
    });
    // Kept before show(), so that a close during that call clears it and is not overwritten
    // afterwards.
    options_ = popover;
    plus_->setActive(true);
    plus_->update();
    // The flag is true only for the plus button last used by key; with another anchor it is false.
    popover->show(anchor, anchor == plus_ && plusFromKeyboard_);
}

void TobrinComposerView::closeOptions(bool restoreFocus) {
    // Held here: its close lets the composer's hold go.
    if (std::shared_ptr<TobrinOptionsPopover> open = options_) {
        open->close(restoreFocus);
        options_.reset();
    }
    if (plus_) {
        plus_->setActive(false);
    }
}

void TobrinComposerView::focusInput() {
    GuiThread::assertIsolated();
    input_->setFocus(Qt::OtherFocusReason);
}

void TobrinComposerView::setFocused(bool focused) {
    // Refreshing makes all the rows again, so a repeated report of the same state is ignored.
    if (isFocused_ == focused) {
        return;
    }
    isFocused_ = focused;
    refreshSkillList();
}

// ---- drops and pastes

void TobrinComposerView::accept(TobrinDropPayload payload) {
    GuiThread::assertIsolated();
    ChatSessionModel* s = session();
    // Content for a blocked or missing session is dropped here, which covers drops and pastes
    // alike.
    if (payload.empty() || !s || s->isBlocked()) {
        return;
    }
    TobrinDropDelivery::start(std::move(payload), *s, deliveries_);
}

void TobrinComposerView::setDropHighlight(bool on) {
    // Besides colouring the border, the flag is the answer to the drag moves that follow.
    dropHighlight_ = on;
    surface_->setStrokeColor(on ? TobrinPalette::accent() : TobrinPalette::line());
}

bool TobrinComposerView::dragEntered(const QMimeData& data) {
    if (TobrinDrag::read(data).empty()) {
        setDropHighlight(false);
        return false;
    }
    ChatSessionModel* s = session();
    // A blocked chat refuses the drag on entry, so the border does not light up for content it
    // would not take.
    setDropHighlight(s && !s->isBlocked());
    return dropHighlight_;
}

void TobrinComposerView::dragExited() {
    setDropHighlight(false);
}

bool TobrinComposerView::performDrop(const QMimeData& data) {
    // Cleared here because Qt sends no leave event after a drop.
    setDropHighlight(false);
    TobrinDropPayload payload = TobrinDrag::read(data);
    if (payload.empty()) {
        return false;
    }
    accept(std::move(payload));
    // True means that the payload was recognised. accept() still decides whether the session gets
    // it.
    return true;
}

bool TobrinComposerView::paste(const QMimeData& data) {
    TobrinDropPayload payload = TobrinDrag::read(data);
    // A picture counts only when no text comes with it. Cells copied from a spreadsheet, for
    // instance, often bring both, and they are pasted as text. References and files are taken in
    // either case.
    const bool take =
        !payload.refs.empty() || !payload.files.empty() || (!payload.pictures.empty() && !data.hasText());
    if (take) {
        accept(std::move(payload));
    }
    return take;
}

// ---- events

void TobrinComposerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A new width wraps the text differently, which can change the number of lines.
    updateInputHeight();
}

bool TobrinComposerView::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::LayoutRequest: {
        // The input's height follows every layout pass.
        const bool handled = QWidget::event(event);
        updateInputHeight();
        return handled;
    }
    case QEvent::ParentAboutToChange:
    case QEvent::Hide:
        // Leaving its window, also while the chat pane moves it to the home.
        closeOptions(false);
        break;
    default:
        if (Appearance::affects(event)) {
            refreshInputColors();
        }
        break;
    }
    return QWidget::event(event);
}

bool TobrinComposerView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == plus_) {
        // The key or button press comes before the click it causes, so the flag is set by the time
        // showOptions() reads it. The event is not consumed and the button still handles it.
        if (event->type() == QEvent::KeyPress) {
            plusFromKeyboard_ = true;
        } else if (event->type() == QEvent::MouseButtonPress) {
            plusFromKeyboard_ = false;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TobrinComposerView::mousePressEvent(QMouseEvent* event) {
    // A click beside the text, on the padding or between the buttons, puts the caret in the input.
    focusInput();
    event->accept();
}

void TobrinComposerView::dragEnterEvent(QDragEnterEvent* event) {
    // Drags over the composer outside the input arrive here and go through the same functions as
    // those over the text, so both places answer alike.
    answer(*event, dragEntered(*event->mimeData()));
}

void TobrinComposerView::dragMoveEvent(QDragMoveEvent* event) {
    answer(*event, dropHighlight_);
}

void TobrinComposerView::dragLeaveEvent(QDragLeaveEvent* event) {
    dragExited();
    event->accept();
}

void TobrinComposerView::dropEvent(QDropEvent* event) {
    answer(*event, performDrop(*event->mimeData()));
}

} // namespace korvane
