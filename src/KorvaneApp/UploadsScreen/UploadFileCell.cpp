/*
 * Shows one file of an upload: the thumbnail, texts, status symbol and bar are painted, while the
 * two buttons and the spinner are child widgets. configure() compares the new entry with the one
 * it holds to choose between easing the bar and jumping, and between keeping the picture and
 * asking for another, then stores the entry and updates the children. Thumbnails arrive later
 * through a coroutine, and loading_ names the file last asked for, so that a late result for a
 * reused cell is dropped. The status column's place comes from statusX(), which painting, the
 * spinner and the tooltips share.
 */
#include "KorvaneApp/UploadsScreen/UploadFileCell.h"

#include "Imaging/Bitmap.h"
#include "KorvaneApp/UploadsScreen/UploadCellDrawing.h"
#include "KorvaneApp/UploadsScreen/UploadStyle.h"
#include "KorvaneApp/Widgets/BitmapImage.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/PillButton.h"
#include "KorvaneApp/Widgets/SpinnerView.h"
#include "KorvaneApp/Widgets/UploadThumbnails.h"
#include "KorvaneUploadText/UploadPageTexts.h"
#include "UI/Accessibility.h"
#include "UI/SystemColor.h"

#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace korvane {

using namespace UploadEntries;
using namespace UploadCellDrawing;
using UploadPresenter::RowIcon;

UploadFileCell::UploadFileCell()
    : animations_(this) {
    setObjectName("upload-file");
    action_ = new PillButton("", std::nullopt, PillButton::Tone::secondary, PillButton::Size::small, this);
    action_->hide();
    more_ = new PillButton("", "ellipsis", PillButton::Tone::plain, PillButton::Size::small, this);
    more_->setToolTip(qs(std::string(UploadPresenter::Page::moreActions)));
    // Nothing is selected or hovered yet, so this hides the menu button.
    setMoreShown();
    QObject::connect(action_, &QAbstractButton::clicked, this, [this] {
        if (entry_) {
            onAction(*entry_);
        }
    });
    QObject::connect(more_, &QAbstractButton::clicked, this, [this] {
        if (entry_) {
            onMore(*entry_, more_);
        }
    });
    spinner_ = new SpinnerView(12, 2.5, 5, 1.4, 8, this);
    // Clicks on the spinner go through to the cell under it.
    spinner_->setAttribute(Qt::WA_TransparentForMouseEvents);
    spinner_->hide();
    Accessibility::setTraits(
        this, {.role = QAccessible::Cell,
               .label = [this] { return entry_ ? UploadPresenter::Page::rowLabel(*entry_) : std::string(); },
               .help = [this] { return entry_ ? entry_->status->tip.value_or("") : std::string(); },
               .showMenu =
                   [this] {
                       if (!entry_) {
                           return false;
                       }
                       // The menu is anchored to the cell here, since the menu button may be
                       // hidden when the menu is asked for without the pointer.
                       onMore(*entry_, this);
                       return true;
                   }});
}

// An entry that is no file row is ignored and the cell keeps its content.
void UploadFileCell::configure(const Entry& entry) {
    const auto* row = std::get_if<RowEntry>(&entry);
    if (!row) {
        return;
    }
    ++configurations_;
    const bool sameItem = entry_ && entry_->item->id == row->item->id;
    // Has to run before entry_ is replaced, as it needs the old bar value. Another file passes no
    // old value, so the bar does not ease from one file's progress to another's.
    animateBar(sameItem ? barValue(*entry_) : std::nullopt, barValue(*row));
    entry_ = *row;
    // The same file is asked for again only when loading_ was cleared or never set. Progress ticks
    // for a file already asked for leave its picture alone.
    if (!sameItem || loading_ != row->item->id) {
        showThumbnail();
    }
    if (row->status->action) {
        action_->show();
        if (action_->title() != row->status->action->label) {
            action_->setTitle(row->status->action->label);
        }
    } else {
        action_->hide();
    }
    more_->setAccessibleName(qs(UploadPresenter::Page::moreActionsLabel(row->item->name)));
    showIndicator();
    // Follows the title change, because the action button is placed by its size hint.
    placeButtons();
    update();
}

void UploadFileCell::setSelected(bool selected) {
    // The base stores the flag first; setMoreShown() reads it through selected().
    UploadEntryCell::setSelected(selected);
    setMoreShown();
}

QString UploadFileCell::toolTipAt(QPoint point) const {
    if (!entry_) {
        return {};
    }
    const double x = statusX();
    // The left edge belongs to the column and the right edge does not: a wide cell of 700 gives
    // the status tip from 378 up to, but not including, 546.
    if (point.x() >= x && point.x() < x + statusWidth()) {
        return entry_->status->tip ? qs(*entry_->status->tip) : QString();
    }
    return qs(entry_->item->name);
}

bool UploadFileCell::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = toolTipAt(help->pos());
        if (tip.isEmpty()) {
            // Moving from the name to a status without a tip takes down the tip still showing.
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), tip, this);
        }
        // The event counts as handled even without a tip, so it does not go on to the parent
        // widget.
        return true;
    }
    return UploadEntryCell::event(event);
}

void UploadFileCell::enterEvent(QEnterEvent*) {
    hovering_ = true;
    setMoreShown();
}

void UploadFileCell::leaveEvent(QEvent*) {
    hovering_ = false;
    setMoreShown();
}

void UploadFileCell::paintEvent(QPaintEvent*) {
    if (!entry_) {
        return;
    }
    const auto& row = *entry_;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double left = leading();
    // The thumbnail: a rounded square, the picture or the placeholder symbol, a play badge for videos.
    const QRectF thumb(left, (height() - 36) / 2.0, 36, 36);
    QPainterPath clip;
    clip.addRoundedRect(thumb, 8, 8);
    painter.fillPath(clip, UploadStyle::placeholderFill().resolve(this));
    if (!picture_.isNull()) {
        // Save and restore keep the clip and the dimming to the picture; the badge and texts after
        // it are drawn in full.
        painter.save();
        painter.setClipPath(clip);
        painter.setOpacity(row.dim ? 0.55 : 1);
        painter.drawImage(thumb, picture_);
        painter.restore();
    } else {
        drawSymbol(painter, "photo", thumb.center(), 15, SystemColor::secondaryLabel().resolve(this),
                   FontWeight::regular());
    }
    if (row.item->kind == UploadMediaKind::video) {
        QPainterPath badge;
        // The badge is a triangle 6 wide and 8 high whose box ends 3 points inside the thumbnail's
        // right and bottom edges. The dark copy half a point lower makes it stand out on a light
        // picture.
        const QPointF origin(thumb.right() - 9, thumb.bottom() - 11);
        badge.moveTo(origin);
        badge.lineTo(origin + QPointF(6, 4));
        badge.lineTo(origin + QPointF(0, 8));
        badge.closeSubpath();
        painter.fillPath(badge.translated(0, 0.5), QColor(0, 0, 0, 150));
        painter.fillPath(badge, Qt::white);
    }

    const double statusLeft = statusX();
    const double statusRoom = statusWidth();
    const double textX = thumb.right() + 12;
    const double textWidth = std::max(0.0, statusLeft - 12 - textX);
    // The highlight colours apply only while the window is active; a selected row in an inactive
    // window is painted in the normal ones.
    const bool selectedLook = selected() && window() && window()->isActiveWindow();
    const QColor primary =
        selectedLook ? palette().color(QPalette::HighlightedText) : Brand::textPrimary().resolve(this);
    QColor secondary = selectedLook ? primary : Brand::textSecondary().resolve(this);
    if (selectedLook) {
        secondary.setAlphaF(0.75);
    }

    const bool hasCause = row.status->cause.has_value();
    const double lineHeight = 16;
    // Centres the block of lines: in a row 56 high, two lines start at 12 and three, with a cause,
    // at 4.
    double y = (height() - lineHeight * (hasCause ? 3 : 2)) / 2;
    drawText(painter, QRectF(textX, y, textWidth, lineHeight), row.item->name, UploadStyle::monoFont(),
             primary, Qt::ElideMiddle);
    y += lineHeight;
    drawText(painter, QRectF(textX, y, textWidth, lineHeight), UploadPresenter::Page::fileDetail(*row.item),
             Brand::monoFont(11.5, FontWeight::regular()), secondary);
    y += lineHeight;
    if (hasCause) {
        drawText(painter, QRectF(textX, y, textWidth, lineHeight), *row.status->cause,
                 UploadStyle::causeFont(), primary);
    }

    // The status column: the symbol, or the row bar, then the status text.
    double x = statusLeft;
    const double mid = height() / 2.0;
    if (row.status->icon == RowIcon::bar) {
        const QRectF track(x, mid - 2, 72, 4);
        QPainterPath trackPath;
        trackPath.addRoundedRect(track, 2, 2);
        painter.fillPath(trackPath, UploadStyle::track().resolve(this));
        // Takes the value the running animation presents at this moment, with the entry's own
        // value given for when none runs. At 0.45 the fill is 32.4 of the track's 72 points.
        const double value = animations_.presentation("fill", barValue(row).value_or(0));
        QPainterPath fill;
        fill.addRoundedRect(QRectF(track.x(), track.y(), track.width() * value, track.height()), 2, 2);
        painter.fillPath(fill, UploadStyle::accent().resolve(this));
        x += 72 + 7;
    } else {
        // A spinning row shows the spinner in the symbol's place.
        if (!spinner_->isVisibleTo(this)) {
            drawSymbol(painter, symbolOf(row.status->icon), QPointF(x + 7, mid), 12,
                       symbolTone(row.status->tone).resolve(this));
        }
        x += 14 + 7;
    }
    const Font statusFont = row.status->icon == RowIcon::bar ? Brand::monoFont(12, FontWeight::medium())
                                                             : Brand::tabularFont(12, FontWeight::medium());
    // The text gets what the symbol or bar left of the column: of 168 points, 147 after a symbol
    // and 89 after a bar.
    drawText(painter, QRectF(x, mid - 8, statusLeft + statusRoom - x, 16), row.status->label, statusFont,
             selectedLook ? primary : textTone(row.status->tone).resolve(this));
}

// Indents 1 and 2 start at 30 and 52; every other value, and a cell without an entry, starts at
// 10.
double UploadFileCell::leading() const {
    const int indent = entry_ ? entry_->indent : 0;
    return indent == 1 ? 30 : indent == 2 ? 52 : 10;
}

void UploadFileCell::showEvent(QShowEvent*) {
    showIndicator();
    // A file left unmade while the page was hidden is asked for once the row shows again.
    if (entry_ && picture_.isNull() && loading_.empty()) {
        showThumbnail();
    }
}

// Runs on each configure and each show, so a change of the reduced motion setting is picked up
// then.
void UploadFileCell::showIndicator() {
    const bool spins =
        entry_ && entry_->status->icon == RowIcon::spinner && !AccessibilitySettings::reduceMotion();
    spinner_->setVisible(spins);
    if (spins) {
        spinner_->start();
    } else {
        spinner_->stop();
    }
}

// The action button ends 4 points before the 24 point menu button, whose room is kept even while
// it is hidden, so hovering does not shift the action.
void UploadFileCell::placeButtons() {
    const int right = width() - 10;
    // Centred where the status symbol would be drawn.
    spinner_->move(static_cast<int>(std::lround(statusX() + 7 - spinner_->width() / 2.0)),
                   (height() - spinner_->height()) / 2);
    more_->setGeometry(right - 24, (height() - 24) / 2, 24, 24);
    const auto hint = action_->sizeHint();
    action_->setGeometry(right - 24 - 4 - hint.width(), (height() - hint.height()) / 2, hint.width(),
                         hint.height());
}

void UploadFileCell::setMoreShown() {
    more_->setVisible(selected() || hovering_);
}

// Drops the old picture first, so a reused cell shows the placeholder and not another file's image
// while it waits. Without a thumbnail store or an entry, loading_ is left as it was.
void UploadFileCell::showThumbnail() {
    picture_ = QImage();
    bitmap_.reset();
    if (!thumbnails || !entry_) {
        return;
    }
    const auto id = entry_->item->id;
    // Set before the request and kept after success: it marks the file as asked for, which stops
    // configure() from asking again.
    loading_ = id;
    // A cached image is set at once, without a pass through the placeholder.
    if (auto cached = thumbnails->cachedImage(id)) {
        bitmap_ = cached;
        picture_ = imageOfBitmap(*cached);
        return;
    }
    // Wanted while this cell shows the file on screen: a cell scrolled away is hidden and kept
    // for reuse, a reused one shows another file, and while the page or its window is hidden
    // (another page shown, the window closed) a batch moving rows along shows none of them.
    auto stillShown = [id, weak = QPointer<UploadFileCell>(this)] {
        return weak && weak->isVisible() && weak->loading_ == id && weak->entry_ &&
               weak->entry_->item->id == id;
    };
    lifetime_.spawn([this, cache = thumbnails, id, stillShown]() -> Async<void> {
        auto image = co_await cache->thumbnail(id, stillShown);
        // The cell may have been given another file during the wait; the result then belongs to a
        // row it no longer shows and must not touch its picture or loading_.
        if (loading_ != id || !entry_ || entry_->item->id != id) {
            co_return;
        }
        if (!image) {
            // Left unmade while the cell was out of view: asked for again when the cell shows the
            // file once more. A file that gives no picture is not asked again.
            if (!isVisible()) {
                loading_.clear();
            }
            co_return;
        }
        bitmap_ = image;
        picture_ = imageOfBitmap(*image);
        update();
    });
}

// Turns a percentage into a fraction held between 0 and 1: 45 gives 0.45, 130 gives 1 and a
// missing progress 0.
std::optional<double> UploadFileCell::barValue(const RowEntry& row) {
    if (row.status->icon != RowIcon::bar) {
        return std::nullopt;
    }
    return std::clamp(row.status->progress.value_or(0), 0, 100) / 100.0;
}

void UploadFileCell::animateBar(std::optional<double> before, std::optional<double> after) {
    if (!before || !after || AccessibilitySettings::reduceMotion() || !isInWindow(this)) {
        // Removing the animation makes paintEvent() fall back to the entry's value.
        animations_.remove("fill");
        return;
    }
    // A repeated value leaves an animation already under way to finish.
    if (*before == *after) {
        return;
    }
    // Starts from what the bar presents now: if 0.2 to 0.4 has reached 0.3 when 0.5 arrives, the
    // bar goes on from 0.3 instead of jumping to 0.4.
    animations_.add("fill", {.keyPath = "bounds.size.width",
                             .from = {animations_.presentation("fill", *before)},
                             .to = {*after},
                             .duration = 0.3,
                             .curve = TimingCurve::easeInEaseOut()});
}

} // namespace korvane
