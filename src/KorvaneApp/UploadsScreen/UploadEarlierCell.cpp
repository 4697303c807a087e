/*
 * Shows one past upload as a painted row with a single real child button. configure() keeps a copy
 * of the entry, sets the button up, places it and asks for a repaint; paintEvent() then draws the
 * rest from that copy. The button is laid out by place() and the text by paintEvent(), and both
 * work out the same columns from the right edge, so their numbers have to change together. A click
 * hands the kept entry to onAgain.
 */
#include "KorvaneApp/UploadsScreen/UploadEarlierCell.h"

#include "KorvaneApp/UploadsScreen/UploadCellDrawing.h"
#include "KorvaneApp/UploadsScreen/UploadStyle.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/PillButton.h"
#include "KorvaneUploadText/UploadPageTexts.h"
#include "UI/Accessibility.h"
#include "UI/SystemColor.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <string>

namespace korvane {

using namespace UploadEntries;
using namespace UploadCellDrawing;
using UploadPresenter::StatusTone;

UploadEarlierCell::UploadEarlierCell() {
    setObjectName("upload-earlier");
    again_ = new PillButton("", std::nullopt, PillButton::Tone::secondary, PillButton::Size::small, this);
    QObject::connect(again_, &QAbstractButton::clicked, this, [this] {
        if (entry_) {
            onAgain(*entry_);
        }
    });
    Accessibility::setTraits(this, {.role = QAccessible::Cell, .label = [this] {
                                        return entry_
                                                   ? UploadPresenter::Page::earlierLabel(entry_->presentation)
                                                   : std::string();
                                    }});
}

// An entry of another kind is ignored, and the cell goes on showing what it had.
void UploadEarlierCell::configure(const Entry& entry) {
    const auto* earlier = UploadEntries::earlierOf(entry);
    if (!earlier) {
        return;
    }
    ++configurations_;
    entry_ = *earlier;
    again_->setVisible(earlier->againLabel.has_value());
    const std::string label = earlier->againLabel.value_or("");
    if (again_->title() != label) {
        again_->setTitle(label);
    }
    // Runs after the title is set, because the button's place depends on its size hint.
    place();
    update();
}

void UploadEarlierCell::paintEvent(QPaintEvent*) {
    if (!entry_) {
        return;
    }
    const auto& p = entry_->presentation;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(10, (height() - 32) / 2.0, 32, 32);
    QPainterPath tilePath;
    tilePath.addRoundedRect(tile, 9, 9);
    painter.fillPath(tilePath, UploadStyle::wash().resolve(this));
    drawSymbol(painter, entry_->group.source == UploadSource::card ? "internaldrive" : "folder",
               tile.center(), 15, SystemColor::secondaryLabel().resolve(this), FontWeight::regular());
    const double statusWidth = compact() ? 132 : 168;
    const double trailingWidth = compact() ? 124 : 132;
    const double right = width() - 10;
    const double statusX = right - trailingWidth - 12 - statusWidth;
    // Only the wide layout puts the button between text and status, so only there does the text
    // give up the button's width plus a 12 point gap.
    const double againWidth = again_->isVisible() && !compact() ? again_->sizeHint().width() + 12 : 0;
    const double textX = tile.right() + 12;
    // For a wide cell of 700 with a button of 100: right is 690, statusX 378, textX 54, againWidth
    // 112, which leaves 200 for the text. A cell too narrow gives 0, not a negative width.
    const double textWidth = std::max(0.0, statusX - 12 - againWidth - textX);
    const Font titleFont = Brand::font(13, FontWeight::medium());
    const double titleWidth =
        std::min(textWidth, QFontMetrics(qfontOf(titleFont)).horizontalAdvance(qs(p.title)) + 1.0);
    const double mid = height() / 2.0;
    drawText(painter, QRectF(textX, mid - 17, titleWidth, 17), p.title, titleFont,
             Brand::textPrimary().resolve(this));
    // The time follows the title on its line: with 200 points of room and a title 80 wide,
    // titleWidth is 81 and the time gets 115. A title that fills the line leaves it none.
    drawText(painter, QRectF(textX + titleWidth + 4, mid - 17, std::max(0.0, textWidth - titleWidth - 4), 17),
             UploadPresenter::Page::earlierTimeSuffix(p), UploadStyle::smallFont(),
             Brand::textSecondary().resolve(this));
    drawText(painter, QRectF(textX, mid + 1, textWidth, 16), p.summary,
             Brand::tabularFont(11.5, FontWeight::regular()), Brand::textSecondary().resolve(this));
    const bool warning = p.tone == StatusTone::warning;
    drawSymbol(painter, warning ? "exclamationmark.circle" : "checkmark", QPointF(statusX + 7, mid), 12,
               symbolTone(p.tone).resolve(this));
    drawText(painter, QRectF(statusX + 21, mid - 8, statusWidth - 21, 16), p.outcome,
             Brand::tabularFont(12, FontWeight::semibold()), Brand::textPrimary().resolve(this));
    drawDisclosure(painter, QPointF(right - 12, mid), entry_->expanded,
                   SystemColor::secondaryLabel().resolve(this));
}

// Compact, the button stands in the trailing column, 4 points before the 24 point arrow: at width
// 500 it ends at 462, past the status column's end at 354. Otherwise it ends 12 points before the
// status column.
void UploadEarlierCell::place() {
    const auto hint = again_->sizeHint();
    const double statusWidth = compact() ? 132 : 168;
    const double trailingWidth = compact() ? 124 : 132;
    const int right = width() - 10;
    const int x = compact() ? right - 24 - 4 - hint.width()
                            : static_cast<int>(right - trailingWidth - 12 - statusWidth - 12 - hint.width());
    again_->setGeometry(x, (height() - hint.height()) / 2, hint.width(), hint.height());
}

} // namespace korvane
