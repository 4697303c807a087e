/*
 * Turns the blocks of one assistant reply into widgets and keeps each widget as the reply streams
 * in. `apply` looks up a view by block id, has `make` build one where none is alive, and passes
 * the block on through `setBlock`, where a view drops a block of another kind. The text and steps
 * views also stop when the content equals what they last showed, while the thinking view sets its
 * toggle afresh each time. Views whose ids are gone are only queued by `apply`; a caller has to
 * take them out of their parent before `release`, which deletes just the parentless ones.
 */
#include "KorvaneApp/AssistantScreen/TobrinBlockViews.h"

#include "KorvaneApp/AssistantScreen/TobrinEntityViews.h"
#include "KorvaneApp/AssistantScreen/TobrinInteractiveViews.h"
#include "KorvaneApp/AssistantScreen/TobrinPictureViews.h"
#include "KorvaneApp/AssistantScreen/TobrinReplyRules.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/PinLayout.h"
#include "UI/Appearance.h"
#include "UI/Label.h"
#include "UI/SymbolImage.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace korvane {

namespace {

// Counted only when both symbol and title are there, in `sizeHint` and `paintEvent` alike; the two
// must agree or the content no longer fits the button.
constexpr double symbolGap = 4;

// The reply's label font beside the steps' and the thinking toggle's small mono.
const Font& labelFont() {
    return TobrinFont::small();
}
const Font& smallMono() {
    return TobrinFont::mono();
}

} // namespace

// ---- plain button

TobrinPlainButton::TobrinPlainButton(const Font& font, DynamicColor tint, QWidget* parent)
    : QAbstractButton(parent)
    , font_(font)
    , tint_(std::move(tint)) {
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab but not by a click, so pressing the button leaves the caret where the user
    // was typing.
    setFocusPolicy(Qt::TabFocus);
    // With a fixed policy the layout takes `sizeHint` as it is, so whatever changes the title or
    // image has to call `updateGeometry`.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TobrinPlainButton::setTitle(const std::string& title) {
    if (title == title_) {
        return;
    }
    title_ = title;
    setAccessibleName(QString::fromStdString(title));
    updateGeometry();
    update();
}

// `symbol_` keeps the name asked for, while measuring and painting go by `image_`: a name that
// yields no image shows the title alone.
void TobrinPlainButton::setSymbol(std::optional<std::string> symbol, double pointSize, FontWeight weight) {
    symbol_ = std::move(symbol);
    image_ = symbol_ ? SymbolImage::named(*symbol_, pointSize, weight) : std::nullopt;
    updateGeometry();
    update();
}

// Swapping the order leaves the total width as it was, so a repaint is enough.
void TobrinPlainButton::setSymbolAfterTitle(bool after) {
    after_ = after;
    update();
}

void TobrinPlainButton::setTint(DynamicColor tint) {
    tint_ = std::move(tint);
    update();
}

QSize TobrinPlainButton::sizeHint() const {
    const QFontMetricsF metrics(font_.qfont());
    double width = metrics.horizontalAdvance(QString::fromStdString(title_));
    double height = metrics.height();
    if (image_) {
        width += image_->size().width() + (title_.empty() ? 0 : symbolGap);
        height = std::max(height, image_->size().height());
    }
    // Rounded up, with one point to spare on each side. A title 40.3 wide and a symbol 9 wide give
    // 40.3 + 9 + 4 = 53.3, hence 54 + 2 = 56.
    return QSize(int(std::ceil(width)) + 2, int(std::ceil(height)) + 2);
}

void TobrinPlainButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? (isDown() ? 0.7 : 1.0) : 0.5);
    const QColor ink = tint_.resolve(this);
    const QFontMetricsF metrics(font_.qfont());
    const double titleWidth = metrics.horizontalAdvance(QString::fromStdString(title_));
    const double gap = image_ && !title_.empty() ? symbolGap : 0;
    // `x` runs from the left margin past each part drawn. With a title 40.3 wide and a symbol 9
    // wide, a leading symbol sits at 1 and the title at 14; a trailing symbol has the title at 1
    // and itself at 45.3.
    double x = 1;
    auto drawImage = [&] {
        if (!image_) {
            return;
        }
        const QSizeF size = image_->size();
        image_->paint(painter, QRectF(x, (height() - size.height()) / 2, size.width(), size.height()), ink);
        x += size.width() + gap;
    };
    if (!after_) {
        drawImage();
    }
    painter.setFont(font_.qfont());
    painter.setPen(ink);
    painter.drawText(QRectF(x, 0, titleWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     QString::fromStdString(title_));
    x += titleWidth + gap;
    if (after_) {
        drawImage();
    }
    if (hasFocus() && focusPolicy() != Qt::NoFocus) {
        // The focus ring is drawn at full strength even while the button is pressed and its
        // content dimmed.
        painter.setOpacity(1);
        painter.setPen(QPen(TobrinPalette::accent().resolve(this), 1.5));
        painter.setBrush(Qt::NoBrush);
        // The inset is half the pen's width of 1.5, which keeps the whole stroke inside the
        // widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
    }
}

bool TobrinPlainButton::event(QEvent* event) {
    TobrinPill::follow(*this, event);
    return QAbstractButton::event(event);
}

// ---- text block

TobrinTextBlockView::TobrinTextBlockView(TobrinHostRef host, QWidget* parent)
    : QWidget(parent)
    , text_(new TobrinTextView) {
    pinSubview(this, text_);
    text_->onOpenLink.subscribe(
        lifetime_, [host](const QUrl& url) { host.ask([&](TobrinHost& h) { h.openLink(url); }); });
}

// `shown_` is unset until the first text block, so even an empty first text is rendered once.
void TobrinTextBlockView::setBlock(const TobrinReplyBlock& block) {
    const auto* text = std::get_if<TobrinReplyBlock::Text>(&block.value);
    if (!text || shown_ == text->text) {
        return;
    }
    // A streaming reply's text grows at its end: only its last lines are read again.
    const bool grown = text_->rendered() && shown_ && text->text.starts_with(*shown_);
    // Replaced only after `grown` was worked out against the old text. "Hel" followed by "Hello"
    // extends the last rendering; "Hel" followed by "Hallo" renders everything again.
    shown_ = text->text;
    ++renders_;
    const TobrinMarkdown::Style style{TobrinFont::body(), TobrinPalette::ink(), TobrinPalette::inkSecondary(),
                                      TobrinPalette::canvas(), 1.55};
    const QString all = QString::fromStdString(text->text);
    // `extend` gets the whole new text along with the earlier rendering, not just the added part.
    text_->setRendered(grown ? TobrinMarkdown::extend(*text_->rendered(), all, style)
                             : TobrinMarkdown::render(all, style));
    text_->setAccessibleName(QString::fromStdString(text->text));
}

// ---- steps

TobrinStepsView::TobrinStepsView(QWidget* parent)
    : QWidget(parent)
    , column_(new TobrinColumn(4)) {
    pinSubview(this, column_);
}

// Any difference in the list rebuilds all rows. `steps_` starts empty, so an empty first run
// returns early and leaves the column empty.
void TobrinStepsView::setBlock(const TobrinReplyBlock& block) {
    const auto* steps = std::get_if<TobrinReplyBlock::Steps>(&block.value);
    if (!steps || steps->steps == steps_) {
        return;
    }
    steps_ = steps->steps;
    const auto old = column_->arrangedSubviews();
    std::vector<QWidget*> rows;
    for (const auto& step : steps_) {
        auto* row = new Label(TobrinReplyRules::stepLine(step));
        row->setFont(smallMono());
        row->setTextColor(step.state == TobrinReplyBlock::Step::State::failed ? Brand::danger()
                                                                              : TobrinPalette::inkTertiary());
        row->setLineBreakMode(Label::LineBreakMode::byWordWrapping);
        row->setMaximumNumberOfLines(0);
        row->setHorizontalCompressionResistance(250);
        row->setToolTip(QString::fromStdString(TobrinReplyRules::stepToolTip(step)));
        // Assistive technology gets the step's bare text instead of the line composed for display.
        row->setAccessibilityLabel(step.text);
        rows.push_back(row);
    }
    column_->replaceArrangedSubviews(rows);
    // The old rows are deleted only once the column holds the new ones, so it never arranges a
    // deleted widget.
    for (QWidget* view : old) {
        delete view;
    }
}

// The cast is unchecked and relies on `setBlock` putting nothing but labels into the column.
std::vector<Label*> TobrinStepsView::rows() const {
    std::vector<Label*> labels;
    for (QWidget* view : column_->arrangedSubviews()) {
        labels.push_back(static_cast<Label*>(view));
    }
    return labels;
}

// ---- thinking

TobrinThinkingView::TobrinThinkingView(QWidget* parent)
    : QWidget(parent)
    , toggle_(new TobrinPlainButton(smallMono(), TobrinPalette::inkTertiary()))
    , text_(new Label)
    , column_(new TobrinColumn(6)) {
    toggle_->setSymbolAfterTitle(true);
    connect(toggle_, &QAbstractButton::clicked, this, [this] { flip(); });
    text_->setFont(labelFont());
    text_->setTextColor(TobrinPalette::inkTertiary());
    text_->setLineBreakMode(Label::LineBreakMode::byWordWrapping);
    text_->setMaximumNumberOfLines(0);
    text_->setHorizontalCompressionResistance(250);
    // Outside the column the label still needs an owner, and it stays hidden because no layout
    // places it there.
    text_->setParent(this);
    text_->hide();
    pinSubview(this, column_);
    column_->replaceArrangedSubviews({toggle_});
}

void TobrinThinkingView::setBlock(const TobrinReplyBlock& block) {
    const auto* thinking = std::get_if<TobrinReplyBlock::Thinking>(&block.value);
    if (!thinking) {
        return;
    }
    const std::string title = TobrinReplyRules::thinkingTitle(*thinking);
    toggle_->setTitle(title);
    // Without text there is nothing to open, so the toggle is disabled and loses its symbol.
    // `open_` is left alone: if text arrives later, an opened view shows it at once.
    if (thinking->text.empty()) {
        toggle_->setSymbol(std::nullopt, 9, FontWeight::semibold());
        toggle_->setEnabled(false);
    } else {
        toggle_->setEnabled(true);
        toggle_->setSymbol(open_ ? "chevron.up" : "chevron.down", 9, FontWeight::semibold());
    }
    toggle_->setAccessibleName(QString::fromStdString(title));
    if (text_->text() != thinking->text) {
        text_->setText(thinking->text);
    }
    // Comes after the text is set, since `arrange` decides by whether the label is empty.
    arrange();
}

void TobrinThinkingView::flip() {
    open_ = !open_;
    toggle_->setSymbol(open_ ? "chevron.up" : "chevron.down", 9, FontWeight::semibold());
    arrange();
}

// `isVisibleTo` asks whether the label would show if the column did, so the answer holds while the
// reply itself is off screen.
bool TobrinThinkingView::showsText() const {
    return text_->parentWidget() == column_ && text_->isVisibleTo(column_);
}

void TobrinThinkingView::arrange() {
    if (open_ && !text_->text().empty()) {
        column_->replaceArrangedSubviews({toggle_, text_});
    } else {
        column_->replaceArrangedSubviews({toggle_});
        // The column lets the label go; the view keeps it for the next opening.
        text_->setParent(this);
        // An explicit hide, so that showing the view does not bring the label up with it.
        text_->hide();
    }
}

// ---- entities

TobrinEntitiesBlockView::TobrinEntitiesBlockView(TobrinHostRef host, QWidget* parent)
    : QWidget(parent)
    , entities_(new TobrinEntitiesView(host.get())) {
    pinSubview(this, entities_);
}

// Nothing is compared here: `setEntities` is called on every update, with an equal list too.
void TobrinEntitiesBlockView::setBlock(const TobrinReplyBlock& block) {
    if (const auto* entities = std::get_if<TobrinReplyBlock::Entities>(&block.value)) {
        entities_->setEntities(entities->entities);
    }
}

// ---- block stack

TobrinBlockStack::TobrinBlockStack(TobrinHostRef host)
    : host_(std::move(host)) {}

// `Maker` has no catch-all overload, so a new kind of block does not compile until it gets a view
// here. The view comes back without a parent, for the caller to place.
QWidget* TobrinBlockStack::make(const TobrinReplyBlock& block, const TobrinHostRef& host) {
    struct Maker {
        const TobrinHostRef& host;
        QWidget* operator()(const TobrinReplyBlock::Thinking&) const { return new TobrinThinkingView; }
        QWidget* operator()(const TobrinReplyBlock::Steps&) const { return new TobrinStepsView; }
        QWidget* operator()(const TobrinReplyBlock::Text&) const { return new TobrinTextBlockView(host); }
        QWidget* operator()(const TobrinReplyBlock::Entities&) const {
            return new TobrinEntitiesBlockView(host);
        }
        QWidget* operator()(const TobrinReplyBlock::Questions&) const {
            return new TobrinQuestionsView(host.get());
        }
        QWidget* operator()(const TobrinReplyBlock::Choice&) const {
            return new TobrinChoiceView(host.get());
        }
        QWidget* operator()(const TobrinReplyBlock::Picture&) const {
            return new TobrinPictureBlockView(host.get());
        }
    };
    return std::visit(Maker{host}, block.value);
}

std::vector<QWidget*> TobrinBlockStack::apply(const std::vector<TobrinReplyBlock>& blocks) {
    std::map<std::string, QPointer<QWidget>> next;
    std::vector<QWidget*> list;
    for (const auto& block : blocks) {
        QWidget* view = nullptr;
        // Views are held by guarded pointers: one that was deleted elsewhere reads as null, and
        // its id gets a new view.
        if (auto kept = views_.find(block.id()); kept != views_.end() && kept->second) {
            view = kept->second;
        } else if (auto again = next.find(block.id()); again != next.end() && again->second) {
            // An id repeated within one list shares a view. Ids a, b, a give two views in the
            // order a, b, and the view of a is handed both blocks, the later one last.
            view = again->second;
        } else {
            view = make(block, host_);
        }
        if (auto* blockView = dynamic_cast<TobrinBlockView*>(view)) {
            blockView->setBlock(block);
        }
        next[block.id()] = view;
        if (std::find(list.begin(), list.end(), view) == list.end()) {
            list.push_back(view);
        }
    }
    // Only queued here, as these views may still sit in a layout. An id that returns before
    // `release` gets a new view, because `views_` no longer knows the old one.
    for (auto& [id, view] : views_) {
        if (view && !next.contains(id)) {
            released_.push_back(view);
        }
    }
    // Replaced last, since the loop above compares the old map with the new.
    views_ = std::move(next);
    return list;
}

void TobrinBlockStack::release() {
    for (auto& view : released_) {
        // A view that still has a parent is left to that parent, and clearing the queue means a
        // later call does not come back to it.
        if (view && !view->parentWidget()) {
            delete view.data();
        }
    }
    released_.clear();
}

// Null both for an unknown id and for a view that has been deleted since.
QWidget* TobrinBlockStack::view(const std::string& id) const {
    const auto found = views_.find(id);
    return found != views_.end() ? found->second.data() : nullptr;
}

} // namespace korvane
