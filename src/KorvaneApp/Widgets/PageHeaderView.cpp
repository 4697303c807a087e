/*
 * Builds a page heading as one row: a text column on the left and a holder for accessory controls
 * on the right, with a spacer between them. The constructor creates the whole widget tree once and
 * pins the row to the view's edges. Screens then add controls through accessoriesLayout(), and the
 * event filter on the holder reacts by showing or hiding the spacer and the holder together, so
 * callers do not manage visibility themselves.
 */
#include "KorvaneApp/Widgets/PageHeaderView.h"

#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/ChromeFont.h"
#include "KorvaneApp/Widgets/ChromeLabels.h"
#include "KorvaneApp/Widgets/FittingLabel.h"
#include "KorvaneApp/Widgets/PinLayout.h"
#include "UI/SystemColor.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace korvane {

PageHeaderView::PageHeaderView(const std::string& eyebrow, const std::string& title,
                               const std::string& subtitle, QWidget* parent)
    : QWidget(parent) {
    eyebrowLabel_ = new Label();
    eyebrowLabel_->setAttributedText(eyebrowAttributedString(eyebrow, Brand::accentInk()));
    // Screen readers hear the eyebrow in its own case, not spelled out in capitals.
    eyebrowLabel_->setAccessibilityLabel(eyebrow);

    titleLabel_ = makeSingleLineLabel(title, ChromeFont::title(), SystemColor::label());
    titleLabel_->setAttributedText({title, ChromeFont::title(), SystemColor::label(), -0.55, false});

    subtitleLabel_ = new FittingLabel(subtitle);
    subtitleLabel_->setFont(ChromeFont::body());
    subtitleLabel_->setTextColor(SystemColor::secondaryLabel());
    subtitleLabel_->setHorizontalCompressionResistance(250);

    accessories_ = new QWidget();
    auto* accessoriesLayout = new QHBoxLayout(accessories_);
    accessoriesLayout->setContentsMargins(0, 0, 0, 0);
    accessoriesLayout->setSpacing(8);
    accessoriesLayout->setAlignment(Qt::AlignVCenter);
    accessories_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);

    auto* column = new QWidget();
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    columnLayout->addWidget(eyebrowLabel_, 0, Qt::AlignLeft);
    columnLayout->addSpacing(6);
    columnLayout->addWidget(titleLabel_);
    columnLayout->addSpacing(4);
    columnLayout->addWidget(subtitleLabel_);
    column->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    auto* row = new QWidget();
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(20);
    spacer_ = new QWidget();
    spacer_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    rowLayout->addWidget(column, 1, Qt::AlignVCenter);
    rowLayout->addWidget(spacer_, 0);
    rowLayout->addWidget(accessories_, 0, Qt::AlignVCenter);
    // Without accessories the text column takes the full width: the spacer and the empty
    // accessory row leave the layout until a control is added.
    spacer_->hide();
    accessories_->hide();
    accessories_->installEventFilter(this);

    pinSubview(this, row);
}

bool PageHeaderView::eventFilter(QObject* watched, QEvent* event) {
    // A widget is reparented before its item joins the layout, so ChildAdded can arrive while
    // count() is still the old number. The LayoutRequest that follows runs the same check with the
    // new count, which is why both kinds of event are watched.
    if (watched == accessories_ &&
        (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved ||
         event->type() == QEvent::LayoutRequest)) {
        bool any = accessoriesLayout()->count() > 0;
        // isVisibleTo(this) tells whether the spacer would show once this view does, so the test
        // also works before the page is on screen, where isVisible() is false. Acting just on a
        // difference keeps setVisible() from causing further layout requests for no change.
        if (any != spacer_->isVisibleTo(this)) {
            spacer_->setVisible(any);
            accessories_->setVisible(any);
        }
    }
    return QWidget::eventFilter(watched, event);
}

QHBoxLayout* PageHeaderView::accessoriesLayout() const {
    // The cast relies on the constructor having given accessories_ a QHBoxLayout; giving the
    // holder another kind of layout would break it.
    return static_cast<QHBoxLayout*>(accessories_->layout());
}

} // namespace korvane
