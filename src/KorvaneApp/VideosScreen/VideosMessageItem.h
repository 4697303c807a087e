#pragma once

#include "KorvaneApp/Library/VideosModel.h"

#include <QWidget>
#include <functional>

namespace korvane {

class LinkedTextView;
class StateMessageView;

// The grid's message cell: the empty state, with its link to the uploads page, or the failed
// first load with "Try again". Built anew each time it is filled.
class VideosMessageItem : public QWidget {
public:
    explicit VideosMessageItem(QWidget* parent = nullptr);

    void fill(const VideosScreenState::Content& content, std::function<void()> tryAgain,
              std::function<void()> openUploads);
    StateMessageView* stateView() const { return state_; }
    // The empty state's text with the link to the uploads page; none in the failed state.
    LinkedTextView* linkedText() const { return link_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    StateMessageView* state_ = nullptr;
    LinkedTextView* link_ = nullptr;
};

} // namespace korvane
