/*
 * Centres one button in the grid's footer band and sets its title, state and action from the paged
 * list's load-more value.
 */
#include "KorvaneApp/VideosScreen/VideosFooterView.h"

#include "KorvaneApp/VideosScreen/VideosGridRules.h"
#include "KorvaneApp/Widgets/PillButton.h"

namespace korvane {

VideosFooterView::VideosFooterView(QWidget* parent)
    : QWidget(parent)
    , button_(new PillButton("Load more", std::nullopt, PillButton::Tone::secondary,
                             PillButton::Size::regular, this)) {
    button_->hide();
    button_->setEnabled(false);
    QObject::connect(button_, &QAbstractButton::clicked, this, [this] {
        if (action_) {
            action_();
        }
    });
}

void VideosFooterView::configure(VideosScreenState::LoadMore loadMore, std::function<void()> loadMoreAction) {
    const VideosFooterLook look = videosFooterLook(loadMore);
    if (button_->title() != look.title) {
        button_->setTitle(look.title);
    }
    button_->setEnabled(look.enabled);
    button_->setHidden(look.hidden);
    // Replaced on each call, so a click runs the latest closure; an empty one makes the click do
    // nothing.
    action_ = std::move(loadMoreAction);
    // The size hint can change with the title, so the button is centred again here as well as on a
    // resize.
    place();
}

void VideosFooterView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void VideosFooterView::place() {
    const QSize size = button_->sizeHint();
    button_->setGeometry((width() - size.width()) / 2, 20, size.width(), size.height());
}

} // namespace korvane
