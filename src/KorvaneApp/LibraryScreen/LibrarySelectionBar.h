#pragma once

#include "Concurrency/Lifetime.h"
#include "Concurrency/Task.h"

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

namespace korvane {

class Clock;
class Label;
class LibraryBarButton;
class SpinnerView;

// The floating bar shown while photos are selected: deselect, the count ("1,234 selected") or
// for 3 seconds a note in its place, a spinner, and the selection's commands. It calls its
// actions and changes only through `setCount`, `showNote` and `setBusy`. GUI thread only.
class LibrarySelectionBar : public QWidget {
public:
    struct Actions {
        std::function<void()> askTobrin;
        std::function<void()> addToJourney;
        std::function<void(QWidget* anchor)> share;
        std::function<void()> download;
        std::function<void(QWidget* anchor)> more;
        std::function<void()> clear;
    };
    static constexpr std::chrono::seconds noteDuration{3};

    // `clock` times the notes.
    LibrarySelectionBar(Actions actions, Clock& clock, QWidget* parent = nullptr);
    ~LibrarySelectionBar() override;

    void setCount(std::int64_t count);
    void showNote(const std::string& text);
    void setBusy(bool busy);

    std::int64_t count() const { return count_; }
    bool noteShowing() const { return noting_; }
    Label* countLabel() const { return countLabel_; }
    SpinnerView* busy() const { return busy_; }
    LibraryBarButton* deselectButton() const { return deselect_; }
    LibraryBarButton* askButton() const { return ask_; }
    LibraryBarButton* journeyButton() const { return journey_; }
    LibraryBarButton* shareButton() const { return share_; }
    LibraryBarButton* downloadButton() const { return download_; }
    LibraryBarButton* moreButton() const { return more_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showCount();

    Actions actions_;
    Clock& clock_;
    Label* countLabel_;
    SpinnerView* busy_;
    LibraryBarButton* deselect_;
    LibraryBarButton* ask_;
    LibraryBarButton* journey_;
    LibraryBarButton* share_;
    LibraryBarButton* download_;
    LibraryBarButton* more_;
    std::int64_t count_ = 0;
    bool noting_ = false;
    Task<void> noteTask_;
    Lifetime lifetime_;
};

} // namespace korvane
