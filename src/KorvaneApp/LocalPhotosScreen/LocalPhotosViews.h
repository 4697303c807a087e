#pragma once

#include "KorvaneApp/LocalPhotosScreen/LocalPhotosViewsRules.h"
#include "KorvaneApp/Widgets/SurfaceView.h"

#include <QWidget>
#include <string>

namespace korvane {

class ImageView;
class Label;
class SpinnerView;

// An inline notice under the screen's header, tinted by its tone: a scan's progress with a
// spinner, or a failure with a warning symbol. One accessibility element.
class LocalNoticeView final : public SurfaceView {
public:
    explicit LocalNoticeView(QWidget* parent = nullptr);

    void showProgress(const std::string& title, const std::string& detail);
    void showError(const std::string& message);

    const LocalNoticeLook& look() const { return look_; }
    SpinnerView* spinner() const { return spinner_; }
    ImageView* icon() const { return icon_; }
    Label* title() const { return title_; }
    Label* detail() const { return detail_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void apply(LocalNoticeLook look);
    void applyTone();
    void setRole(bool readsAsProgress);

    SpinnerView* spinner_;
    ImageView* icon_;
    Label* title_;
    Label* detail_;
    LocalNoticeLook look_;
    bool applied_ = false;
};

// Grey 3:4 tiles in three columns and four rows while a folder's first photos load.
class LocalSkeletonView final : public QWidget {
public:
    explicit LocalSkeletonView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};

// The highlight over the screen while a folder dragged in from outside can be dropped: a
// translucent panel with an accent border, the folder symbol and what a drop does.
class LocalDropOverlayView final : public QWidget {
public:
    explicit LocalDropOverlayView(QWidget* parent = nullptr);

    // Shows it above everything of its parent, 12 points inside the parent's edges.
    void showOver();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace korvane
