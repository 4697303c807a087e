#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/TaskScope.h"
#include "KorvaneApp/Library/VideosModel.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <string>

class QDialog;
class QLabel;
class QPushButton;
class QWidget;

namespace korvane {

class FittingLabel;
class SpinnerView;

inline constexpr const char* videoDeleteMessageText = "Delete video?";
inline constexpr const char* videoDeleteButtonTitle = "Delete";
inline constexpr const char* videoDeleteCancelTitle = "Cancel";
// Shown when the failed deletion's error says nothing itself.
inline constexpr const char* videoDeleteFailureFallback = "The action failed. Please try again.";
// “Title” and its thumbnail will be permanently removed. The title as stored, quotes even
// around an empty one.
std::string videoDeleteInformativeText(const std::string& title);

// The warning sheet that asks before one cloud video is deleted and runs the deletion while it
// stays up: both buttons are off while it runs, success ends the sheet, a failure shows its text
// under the question (and tells assistive technology) and leaves the sheet up to try again.
// Nothing is a default button, so Return chooses nothing; Escape cancels, except while the
// deletion runs. The sheet knows nothing of the service: it runs the action it is given.
// Made through `make`: its host keeps it until `onEnd` runs, and a running deletion keeps it too.
// GUI thread only.
class VideoDeleteSheet : public std::enable_shared_from_this<VideoDeleteSheet> {
public:
    using Action = std::function<Async<void>()>;

    static std::shared_ptr<VideoDeleteSheet> make(const VideoSummary& video, Action action);
    ~VideoDeleteSheet();
    VideoDeleteSheet(const VideoDeleteSheet&) = delete;
    VideoDeleteSheet& operator=(const VideoDeleteSheet&) = delete;

    // Opens the sheet on `window` (application-modal without one); `onEnd` runs on the main
    // actor once it has ended, whatever ended it.
    void present(QWidget* window, std::function<void()> onEnd);
    // What the Delete button does.
    void confirm();

    bool busy() const { return *busy_; }
    // The sheet's dialog while it is up; gone once it has ended.
    QDialog* alert() const;
    QPushButton* deleteButton() const;
    QPushButton* cancelButton() const;
    SpinnerView* spinner() const;
    FittingLabel* errorLabel() const;
    QLabel* informativeLabel() const;

private:
    VideoDeleteSheet(const VideoSummary& video, Action action);
    void setBusy(bool busy);
    void resizeAccessory();

    Action action_;
    QPointer<QDialog> alert_;
    QPointer<SpinnerView> spinner_;
    QPointer<FittingLabel> errorLabel_;
    QPointer<QWidget> accessory_;
    QPointer<QPushButton> deleteButton_;
    QPointer<QPushButton> cancelButton_;
    QPointer<QLabel> informative_;
    QPointer<QWidget> window_;
    // Shared with the alert, which may outlive the sheet by a turn of the event loop.
    std::shared_ptr<bool> busy_ = std::make_shared<bool>(false);
    // The sheet's run and its deletion. Each may end the sheet itself as it finishes (the
    // deletion holds it; the run's end lets its opener drop it), so they are held by a scope that
    // only calls off what is left, not by a lifetime that would end the task running it.
    TaskScope work_;
};

} // namespace korvane
