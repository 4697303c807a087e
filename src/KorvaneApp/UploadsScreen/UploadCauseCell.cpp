/*
 * Draws the heading row for a group of files that need attention, with text painted by hand and a
 * real button for the action. configure() copies the group out of the entry, sets up the button
 * and asks for a repaint; paintEvent() then works from that copy. The button and the note share
 * the right side, so the note is painted just for a group without an action.
 */
#include "KorvaneApp/UploadsScreen/UploadCauseCell.h"

#include "KorvaneApp/UploadsScreen/UploadCellDrawing.h"
#include "KorvaneApp/UploadsScreen/UploadStyle.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/PillButton.h"

#include <QFontMetrics>
#include <QPainter>

namespace korvane {

using namespace UploadEntries;
using namespace UploadCellDrawing;

UploadCauseCell::UploadCauseCell() {
    setObjectName("upload-cause");
    button_ = new PillButton("", std::nullopt, PillButton::Tone::secondary, PillButton::Size::small, this);
    QObject::connect(button_, &QAbstractButton::clicked, this, [this] {
        // The button exists before the first configure(), when there is no group to report.
        if (group_) {
            onAction(*group_);
        }
    });
}

void UploadCauseCell::configure(const Entry& entry) {
    const auto* cause = UploadEntries::causeOf(entry);
    // An entry that is not a cause leaves the cell as it was, with its earlier group and button.
    if (!cause) {
        return;
    }
    ++configurations_;
    group_ = cause->group;
    if (group_->action) {
        button_->show();
        if (button_->title() != group_->action->label) {
            button_->setTitle(group_->action->label);
        }
    } else {
        button_->hide();
    }
    // The button's size hint depends on its title, so placing it has to come after the title is
    // set.
    place();
    update();
}

void UploadCauseCell::paintEvent(QPaintEvent*) {
    if (!group_) {
        return;
    }
    QPainter painter(this);
    // The count starts 8 after the measured title. A title 100 wide is drawn from 30 and the count
    // begins at 138. The one point added to the title's rectangle keeps rounding from eliding a
    // text that just fits.
    const double titleWidth =
        QFontMetrics(qfontOf(UploadStyle::smallMediumFont())).horizontalAdvance(qs(group_->title));
    drawText(painter, QRectF(30, 0, titleWidth + 1, height()), group_->title, UploadStyle::smallMediumFont(),
             Brand::textPrimary().resolve(this));
    drawText(painter, QRectF(30 + titleWidth + 8, 0, 120, height()), "· " + group_->count,
             Brand::tabularFont(12, FontWeight::regular()), Brand::textSecondary().resolve(this));
    if (!group_->action && group_->note) {
        // The note fills the right half and ends where the button would: in a cell 600 wide it
        // runs from 300 to 562.
        drawText(painter, QRectF(width() / 2.0, 0, width() / 2.0 - 38, height()), *group_->note,
                 UploadStyle::smallFont(), Brand::textSecondary().resolve(this), Qt::ElideRight,
                 Qt::AlignRight | Qt::AlignVCenter);
    }
}

// Runs after a resize and after each accepted configure(), since both the cell's width and the
// title move the button. With a cell of 600 by 34 and a hint of 80 by 24 it lands at 482, 5.
void UploadCauseCell::place() {
    const auto hint = button_->sizeHint();
    button_->setGeometry(width() - 38 - hint.width(), (height() - hint.height()) / 2, hint.width(),
                         hint.height());
}

} // namespace korvane
