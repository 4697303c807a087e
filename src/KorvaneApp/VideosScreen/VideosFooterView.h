#pragma once

#include "KorvaneApp/Library/VideosModel.h"

#include <QWidget>
#include <functional>

namespace korvane {

class PillButton;

// The band under the grid's last row with the "Load more" button of the paged list; further
// pages load only through it. The band keeps its height while the button is hidden.
class VideosFooterView : public QWidget {
public:
    explicit VideosFooterView(QWidget* parent = nullptr);

    PillButton* button() const { return button_; }
    // Shows the list's load-more state; `loadMore` is what the button runs.
    void configure(VideosScreenState::LoadMore loadMore, std::function<void()> loadMoreAction);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    PillButton* button_;
    std::function<void()> action_;
};

} // namespace korvane
