/*
 * Shows one line-wrapped text for a note, an empty state or a day heading. Configuring the cell
 * turns the entry into text, font, alignment, left inset and vertical placement, stores them and
 * schedules a repaint; painting then works from those stored values alone.
 */
#include "KorvaneApp/UploadsScreen/UploadTextCell.h"

#include "KorvaneApp/UploadsScreen/UploadCellDrawing.h"
#include "KorvaneApp/UploadsScreen/UploadStyle.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "UI/Accessibility.h"
#include "UI/SystemColor.h"

#include <QPainter>

namespace korvane {

using namespace UploadEntries;
using namespace UploadCellDrawing;

UploadTextCell::UploadTextCell() {
    setObjectName("upload-text");
    // The label is read from the text at the time of the query, so reconfiguring the cell needs no
    // accessibility update here.
    Accessibility::setTraits(this, {.role = QAccessible::StaticText, .label = [this] { return text_; }});
}

// Level 0 notes are centred, level 1 notes are left-aligned with an inset of 30, and other levels
// are left-aligned at 10. An entry of another kind leaves the previous content in place.
void UploadTextCell::configure(const Entry& entry) {
    if (const auto* note = std::get_if<Note>(&entry)) {
        set(note->text, UploadStyle::captionFont(), note->level == 0 ? Qt::AlignHCenter : Qt::AlignLeft,
            note->level == 1 ? 30 : 10, false);
    } else if (const auto* empty = std::get_if<Empty>(&entry)) {
        set(empty->text, UploadStyle::bodyFont(), Qt::AlignHCenter, 10, false);
    } else if (const auto* day = std::get_if<Day>(&entry)) {
        set(day->title, Brand::font(11, FontWeight::semibold()), Qt::AlignLeft, 10, true);
    }
}

void UploadTextCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The right margin is fixed at 10, so centred texts, which use an inset of 10, sit in the
    // middle of the cell. At width 300 an inset of 30 leaves 260 for the text. Day headings rest 4
    // above the bottom edge.
    const QRectF rect = bottom_ ? QRectF(leading_, 0, width() - leading_ - 10, height() - 4)
                                : QRectF(leading_, 0, width() - leading_ - 10, height());
    painter.setFont(qfontOf(font_));
    painter.setPen(SystemColor::secondaryLabel().resolve(this));
    painter.drawText(rect,
                     static_cast<int>(alignment_) | (bottom_ ? Qt::AlignBottom : Qt::AlignVCenter) |
                         Qt::TextWordWrap,
                     qs(text_));
}

void UploadTextCell::set(const std::string& text, const Font& font, Qt::Alignment alignment, double leading,
                         bool bottom) {
    ++configurations_;
    text_ = text;
    font_ = font;
    alignment_ = alignment;
    leading_ = leading;
    bottom_ = bottom;
    update();
}

} // namespace korvane
