/*
 * Draws the two kinds of small widget in the island's details: a counter with its caption, and the
 * tile of a file being sent. Both place their children by hand in relayout(), which runs on a
 * resize and again when the content changes. The counter keeps its caption uncut beside the label,
 * so measuring and cutting start from the full text. The tile starts with a symbol, and a
 * coroutine tied to its lifetime swaps in the thumbnail if the loader returns one.
 */
#include "KorvaneApp/Surfaces/UploadIslandTiles.h"

#include "Concurrency/Task.h"
#include "KorvaneApp/Surfaces/UploadIslandPalette.h"
#include "KorvaneUploadText/UploadText.h"
#include "UI/Font.h"
#include "UI/ImageView.h"
#include "UI/SymbolImage.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace korvane {

UploadIslandStatView::UploadIslandStatView(const std::string& caption, QWidget* parent)
    : QWidget(parent)
    , value_(UploadIslandPalette::makeLabel(this,
                                            Font::system(18, FontWeight::bold()).withTabularDigits().qfont(),
                                            UploadIslandPalette::primaryText()))
    , caption_(UploadIslandPalette::makeLabel(this, Font::system(11, FontWeight::regular()).qfont(),
                                              UploadIslandPalette::secondaryText())) {
    value_->setText("0");
    captionText_ = QString::fromStdString(caption);
    caption_->setText(captionText_);
    caption_->setTextFormat(Qt::PlainText);
    caption_->setToolTip(captionText_);
}

// The number's label is as wide as its text and the dot sits at its right edge, so a new value
// needs a fresh layout as well as a repaint.
void UploadIslandStatView::setValue(int value, bool highlighted) {
    value_->setText(QString::fromStdString(UploadText::locale().groupedInteger(value)));
    dotShown_ = highlighted;
    relayout();
    update();
}

void UploadIslandStatView::resizeEvent(QResizeEvent*) {
    relayout();
}

namespace {

// The lines' heights: the resting 14 and 22, or what the fonts in use need.
int statCaptionLine(const QLabel& caption) {
    // A font 17 high gives a line of 17, one 12 high still gives 14, so small fonts do not shift
    // the rows.
    return std::max(14, caption.fontMetrics().height());
}

int statValueLine(const QLabel& value) {
    return std::max(22, value.fontMetrics().height());
}

} // namespace

QSizeF UploadIslandStatView::neededSize() const {
    const double caption = UploadIslandPalette::textWidth(*caption_, captionText_);
    // The two sixes are the gap and the dot, counted even while no dot is shown, so the width does
    // not jump when one appears. A caption of 40 and a number of 30 need max(40, 42) = 42.
    const double value = UploadIslandPalette::textWidth(*value_, value_->text()) + 6 + 6;
    return QSizeF(std::max(caption, value), statCaptionLine(*caption_) + 1 + statValueLine(*value_));
}

void UploadIslandStatView::relayout() {
    // Top-down here: the caption on top, the number under it.
    const int height = this->height();
    const int captionLine = statCaptionLine(*caption_);
    const int valueLine = statValueLine(*value_);
    // Both lines hang from the bottom edge, so spare height stays above the caption. In a height
    // of 40 with resting lines the number starts at 18 and the caption at 40 - 22 - 1 - 14 = 3.
    caption_->setGeometry(0, height - valueLine - 1 - captionLine, width(), captionLine);
    // A caption wider than its tile ends in an ellipsis, never cut through a letter.
    caption_->setText(caption_->fontMetrics().elidedText(captionText_, Qt::ElideRight, width()));
    const int valueWidth = value_->sizeHint().width();
    value_->setGeometry(0, height - valueLine, valueWidth, valueLine);
}

QRectF UploadIslandStatView::dotRect() const {
    if (!dotShown_) {
        return {};
    }
    // Beside the number, at its mid-height.
    const double middle = height() - value_->height() / 2.0;
    // QRect::right() is the last pixel inside, hence the + 1. A number 30 wide at x 0 has its
    // right at 29, and the dot runs from 36 to 42.
    return QRectF(value_->geometry().right() + 1 + 6, middle - 3, 6, 6);
}

void UploadIslandStatView::paintEvent(QPaintEvent*) {
    if (!dotShown_) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(UploadIslandPalette::warning());
    painter.drawEllipse(dotRect());
}

UploadIslandThumbnailView::UploadIslandThumbnailView(const UploadIslandModel::Item& item,
                                                     const Loader& loader, QWidget* parent)
    : QWidget(parent)
    , itemID_(item.id)
    , status_(item.status)
    , image_(new ImageView(this)) {
    image_->setImage(SymbolImage::named(item.kind == UploadMediaKind::video ? "film" : "photo", 14));
    image_->setTint(DynamicColor(UploadIslandPalette::secondaryText()));
    setAccessibleName(QString::fromStdString(UploadIslandModel::itemLine(item)));
    setToolTip(accessibleName());
    if (!loader) {
        return;
    }
    // The item is captured by value, because the load can outlast the caller's reference. With no
    // image in the answer the symbol simply stays.
    lifetime_.spawn([this, loader, item]() -> Async<void> {
        // Wanted while the tile is there: its going cancels this load.
        std::optional<Image> image =
            co_await loader(item, [load = currentTask()] { return !load.isCancelled(); });
        if (!image || image->isNull()) {
            co_return;
        }
        // Set before relayout(), which picks the image's frame by it. The tint goes too, as it was
        // meant for the symbol and not for a picture.
        loaded_ = true;
        image_->setImage(*image);
        image_->setTint(std::nullopt);
        relayout();
    });
}

// lifetime_ is declared last and so is destroyed first, before the QWidget base deletes the child
// that image_ points to.
UploadIslandThumbnailView::~UploadIslandThumbnailView() = default;

void UploadIslandThumbnailView::setLabel(const std::string& label) {
    setToolTip(QString::fromStdString(label));
    setAccessibleName(QString::fromStdString(label));
}

void UploadIslandThumbnailView::resizeEvent(QResizeEvent*) {
    relayout();
}

void UploadIslandThumbnailView::relayout() {
    // The symbol is inset by 11 on each side, which leaves 16 × 16 in a 38-point tile; a loaded
    // thumbnail takes the whole tile.
    image_->setGeometry(loaded_ ? rect() : rect().adjusted(11, 11, -11, -11));
    update();
}

void UploadIslandThumbnailView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(shape, UploadIslandPalette::tileBackground());
}

} // namespace korvane
