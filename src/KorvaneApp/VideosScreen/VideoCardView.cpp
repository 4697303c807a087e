/*
 * Shows one video as a poster with overlays and two lines of text, and fades a delete button in
 * and out over it. Data enters through configure() or apply(), which turn the video into ready
 * texts, fill the child views and then lay them out. Pointer hover and the button's focus both end
 * in updateReveal(), which picks the one alpha the button heads for. Clicks on the button run the
 * stored delete action; the card itself removes nothing.
 */
#include "KorvaneApp/VideosScreen/VideoCardView.h"

#include "KorvaneApp/LibraryScreen/LibraryGridViews.h"
#include "KorvaneApp/VideosScreen/VideosGridRules.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/FocusRing.h"
#include "KorvaneApp/Widgets/RemoteImagePipeline.h"
#include "KorvaneApp/Widgets/RemoteImageView.h"
#include "KorvaneApp/Widgets/SelectionCheckView.h"
#include "Text/Locale.h"
#include "UI/Accessibility.h"
#include "UI/Animation.h"
#include "UI/HoverTracker.h"
#include "UI/ImageView.h"
#include "UI/Label.h"
#include "UI/SymbolImage.h"

#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace korvane {

namespace {

constexpr const char* alphaKey = "alpha";

// A card's label takes no clicks: they are the card's.
Label* makeLabel(const Font& font, const DynamicColor& color, QWidget* parent) {
    Label* label = makeTileLabel(font, color, parent);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

// --- RevealingButton ---

RevealingButton::RevealingButton(QWidget* parent)
    : QAbstractButton(parent)
    , animations_(std::make_unique<KeyedAnimations>(this)) {
    setCursor(Qt::ArrowCursor);
    // Tab reaches it only with full keyboard access; a click never takes the grid's focus.
    setFocusPolicy(AccessibilitySettings::fullKeyboardAccess() ? Qt::TabFocus : Qt::NoFocus);
    setFocusRingOutline(*this, FocusRingOutline::oval());
}

// Defined here because KeyedAnimations is only declared in the header, and the unique_ptr needs
// the full type to destroy it.
RevealingButton::~RevealingButton() = default;

double RevealingButton::alphaValue() const {
    return animations_->presentation(alphaKey, alpha_);
}

void RevealingButton::setAlpha(double alpha, bool animated) {
    // Read before alpha_ changes and the running fade is removed, so that a fade turned round
    // midway starts from what is on screen: hidden again at 0.4, it runs from 0.4 to 0 and does
    // not jump to 1 first.
    const double shown = alphaValue();
    alpha_ = alpha;
    animations_->remove(alphaKey);
    if (animated && shown != alpha) {
        Animation fade;
        fade.keyPath = alphaKey;
        fade.from = {shown};
        fade.to = {alpha};
        fade.duration = 0.15;
        animations_->add(alphaKey, fade);
    }
    update();
}

void RevealingButton::paintEvent(QPaintEvent*) {
    const double alpha = alphaValue();
    // At zero only the drawing stops. The widget is still shown and can take the focus, which is
    // what lets a keyboard user reveal it.
    if (alpha <= 0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(alpha);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 140));
    painter.drawEllipse(QRectF(rect()));
    if (const auto trash = SymbolImage::named("trash", 12, FontWeight::medium())) {
        // Centred at its own size: a symbol 14 wide in a button 28 wide starts at 7.
        const QSizeF size = trash->size();
        trash->paint(
            painter,
            QRectF((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height()),
            QColor(Qt::white));
    }
}

void RevealingButton::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    // Set before the event goes out, because the card's subscriber ignores the event's value and
    // asks hasKeyboardFocus() instead. The other order would leave the reveal one step behind.
    hasKeyboardFocus_ = true;
    onFocusChange(true);
}

void RevealingButton::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    hasKeyboardFocus_ = false;
    onFocusChange(false);
}

// --- VideoCardView ---

VideoCardView::VideoCardView(QWidget* parent, RemoteImagePipeline* pipeline)
    : QWidget(parent)
    , poster_(new RemoteImageView(this, pipeline ? *pipeline : RemoteImagePipeline::shared()))
    , glyph_(new ImageView(this))
    , duration_(new LibraryTileBadge({}, this))
    , titleLabel_(makeLabel(Brand::font(12.5, FontWeight::semibold()), Brand::textPrimary(), this))
    , detailLabel_(makeLabel(Brand::tabularFont(11, FontWeight::regular()), Brand::textSecondary(), this))
    , deleteButton_(new RevealingButton(this))
    , outline_(new SelectionRingView(this)) {
    poster_->setCornerRadius(8);
    poster_->setEmptyColor(Brand::surfaceMuted());
    poster_->setAttribute(Qt::WA_TransparentForMouseEvents);
    AccessibilityTraits posterTraits;
    posterTraits.role = QAccessible::Graphic;
    // Reads the member whenever it is asked, so apply() only has to assign posterLabel_.
    posterTraits.label = [this] { return posterLabel_; };
    Accessibility::setTraits(poster_, std::move(posterTraits));

    glyph_->setImage(SymbolImage::named("film", 24, FontWeight::regular()));
    glyph_->setTint(Brand::textSecondary());
    glyph_->setAttribute(Qt::WA_TransparentForMouseEvents);
    Accessibility::setElement(glyph_, false);

    duration_->hide();
    outline_->setCornerRadius(8);
    outline_->setLineWidth(3);
    outline_->setTint(Brand::accent());
    outline_->setAttribute(Qt::WA_TransparentForMouseEvents);

    QObject::connect(deleteButton_, &QAbstractButton::clicked, this, [this] {
        if (onDelete_) {
            onDelete_();
        }
    });
    // The subscription is bound to lifetime_, a member of this card. The value is not used, as
    // updateReveal() weighs focus and hover together.
    deleteButton_->onFocusChange.subscribe(lifetime_, [this](bool) { updateReveal(); });
    // Stacking from the bottom: poster, glyph, badge, texts, delete button, then the outline
    // above the poster's picture.
    glyph_->raise();
    duration_->raise();
    deleteButton_->raise();
    outline_->raise();
    // Made last, when the delete button that its callback reaches exists.
    hover_ = std::make_unique<HoverTracker>(this, [this](bool hovering) { setHovering(hovering); });
}

VideoCardView::~VideoCardView() = default;

void VideoCardView::configure(const VideoSummary& video, std::function<void()> onDelete) {
    // apply() leaves onDelete_ alone, so a caller can show new data for the card without giving
    // the action again.
    apply(video);
    onDelete_ = std::move(onDelete);
}

void VideoCardView::apply(const VideoSummary& video) {
    const VideoCardTexts texts = videoCardTexts(video, Text::Locale::current());
    video_ = video;
    poster_->setSource(texts.source);
    glyph_->setVisible(!texts.glyphHidden);
    if (texts.duration) {
        duration_->setText(*texts.duration);
        duration_->show();
    } else {
        // The old length is cleared as well as hidden, so a reused card keeps nothing of the video
        // before.
        duration_->setText({});
        duration_->hide();
    }
    titleLabel_->setText(texts.title);
    titleLabel_->setToolTip(QString::fromStdString(texts.title));
    detailLabel_->setText(texts.detail);
    deleteButton_->setToolTip(QString::fromStdString(texts.deleteLabel));
    deleteButton_->setAccessibleName(QString::fromStdString(texts.deleteLabel));
    posterLabel_ = texts.posterLabel;
    // Comes after the texts, since the layout reads the badge's size and the labels' height hints.
    place();
}

void VideoCardView::setSelected(bool selected) {
    // Setting the same state again causes neither a repaint nor a second accessibility report.
    if (selected == isSelected_) {
        return;
    }
    isSelected_ = selected;
    outline_->setOn(selected);
    outline_->update();
    if (video_ && Accessibility::reporting()) {
        // The flag says which state changed, not its new value. The event names the poster, the
        // element that carries the card's accessible label.
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(poster_, changed);
        Accessibility::report(event);
    }
}

void VideoCardView::prepareForReuse() {
    // Sets the flag directly and not through setHovering(), which could start a fade. The video,
    // the delete action and the selection stay as they are until the next call that sets them.
    hovering_ = false;
    deleteButton_->setAlpha(0, false);
}

void VideoCardView::setHovering(bool hovering) {
    hovering_ = hovering;
    updateReveal();
}

void VideoCardView::updateReveal() {
    const double target = hovering_ || deleteButton_->hasKeyboardFocus() ? 1 : 0;
    // Compares with the target and not with the alpha on screen, so a repeated hover or focus
    // event does not restart a fade already on its way.
    if (deleteButton_->targetAlpha() == target) {
        return;
    }
    deleteButton_->setAlpha(target, !AccessibilitySettings::reduceMotion());
}

void VideoCardView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void VideoCardView::place() {
    // 0.5625 is 9/16: a card 240 wide gets a poster 135 high.
    const int posterHeight = static_cast<int>(std::lround(width() * 0.5625));
    const QRect poster(0, 0, width(), posterHeight);
    poster_->setGeometry(poster);
    outline_->setGeometry(poster);
    const QSize glyph = glyph_->sizeHint();
    // QRect's centre falls on the pixel before the middle when the side is even, hence the + 1: in
    // a poster 240 wide it is 119, and a glyph 24 wide starts at 119 - 12 + 1 = 108, with 108 left
    // on either side.
    glyph_->setGeometry(poster.center().x() - glyph.width() / 2 + 1,
                        poster.center().y() - glyph.height() / 2 + 1, glyph.width(), glyph.height());
    // QRect::right() is the last pixel inside, so + 1 gives the edge. In a poster 240 wide a badge
    // 40 wide goes to 239 + 1 - 7 - 40 = 193 and ends 7 short of the edge.
    duration_->move(poster.right() + 1 - 7 - duration_->width(),
                    poster.bottom() + 1 - 7 - duration_->height());
    deleteButton_->setGeometry(poster.right() + 1 - 8 - 28, 8, 28, 28);
    // The text stack: 8 above the title, 2 between the lines, 2 at the sides.
    const int titleHeight = titleLabel_->sizeHint().height();
    const int detailHeight = detailLabel_->sizeHint().height();
    const int textWidth = std::max(0, width() - 4);
    // Under a poster 135 high the title starts at 143; if it is 16 high, the detail line starts at
    // 143 + 16 + 2 = 161.
    titleLabel_->setGeometry(2, posterHeight + 8, textWidth, titleHeight);
    detailLabel_->setGeometry(2, posterHeight + 8 + titleHeight + 2, textWidth, detailHeight);
}

} // namespace korvane
