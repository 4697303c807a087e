/*
 * Fills a grid cell with one message view that covers the whole cell, worded by
 * videosMessageTexts(). The optional button and the optional link each carry their own callback.
 */
#include "KorvaneApp/VideosScreen/VideosMessageItem.h"

#include "KorvaneApp/VideosScreen/LinkedTextView.h"
#include "KorvaneApp/VideosScreen/VideosGridRules.h"
#include "KorvaneApp/Widgets/PillButton.h"
#include "KorvaneApp/Widgets/StateMessageView.h"

namespace korvane {

VideosMessageItem::VideosMessageItem(QWidget* parent)
    : QWidget(parent) {}

void VideosMessageItem::fill(const VideosScreenState::Content& content, std::function<void()> tryAgain,
                             std::function<void()> openUploads) {
    delete state_;
    const VideosMessageTexts texts = videosMessageTexts(content);
    PillButton* button = nullptr;
    if (texts.button) {
        button = new PillButton(*texts.button);
        QObject::connect(button, &QAbstractButton::clicked, button, [tryAgain = std::move(tryAgain)] {
            if (tryAgain) {
                tryAgain();
            }
        });
    }
    state_ = new StateMessageView(texts.symbol, texts.title, texts.message, button, this);
    link_ = nullptr;
    if (!texts.linkText.empty()) {
        link_ =
            new LinkedTextView(texts.linkPrefix, texts.linkText, texts.linkSuffix, std::move(openUploads));
        state_->setDetailView(link_);
    }
    // The view is made after the cell may already have its size, so it is fitted here rather than
    // at the next resize. A child added to a visible widget also stays hidden until shown.
    state_->setGeometry(rect());
    state_->show();
}

void VideosMessageItem::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A resize can come before the first fill, when there is no view yet.
    if (state_) {
        state_->setGeometry(rect());
    }
}

} // namespace korvane
