#pragma once

#include "KorvaneApp/Library/LibraryDays.h"
#include "KorvaneApp/Library/PhotoSummary.h"
#include "KorvaneApp/LibraryScreen/LibraryGridRules.h"

#include <QFont>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QAbstractButton;

namespace korvane {

class DynamicColor;
class Font;
class HoverTracker;
class Label;
class OverlayBadge;
class RemoteImagePipeline;
class RemoteImageView;
class SelectionCheckView;
class SelectionRingView;
class SpinnerView;

// A tile's label: one line that truncates its tail, empty until given a text.
Label* makeTileLabel(const Font& font, const DynamicColor& color, QWidget* parent);

// The small dark text badge laid over a picture's corner ("RAW"; a video's length).
class LibraryTileBadge : public QWidget {
public:
    explicit LibraryTileBadge(const std::string& text, QWidget* parent = nullptr);
    Label* label() const { return label_; }
    void setText(const std::string& text);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Label* label_;
};

// One photo of the library grid: the picture filling the tile, the RAW and status badges, the
// selection ring and the check mark that shows on hover. One accessibility element.
class LibraryTileView : public QWidget {
public:
    explicit LibraryTileView(RemoteImagePipeline& pipeline, QWidget* parent = nullptr);
    ~LibraryTileView() override;

    void configure(const PhotoSummary& photo);
    void setSelected(bool selected, bool animated);
    void setHighlighted(bool highlighted, bool animated);
    // A cell leaving the view: no hover, the check put back at once.
    void prepareForReuse();
    // Whether a click at the point (in the tile's coordinates) lands on a showing check mark.
    bool checkHit(QPointF point) const;

    const std::optional<PhotoSummary>& photo() const { return photo_; }
    bool isSelected() const { return selected_; }
    bool isHovering() const { return hovering_; }
    RemoteImageView* imageView() const { return imageView_; }
    LibraryTileBadge* rawBadge() const { return rawBadge_; }
    OverlayBadge* statusBadge() const { return statusBadge_; }
    SelectionRingView* ring() const { return ring_; }
    SelectionCheckView* check() const { return check_; }
    // Made when first asked for after a configure: formatting the capture time costs more than
    // the rest of a configure, and a scrolled grid configures every tile that comes into view.
    std::string accessibleLabel() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applySelectionState(bool animated);
    void place();

    RemoteImageView* imageView_;
    SelectionRingView* ring_;
    LibraryTileBadge* rawBadge_;
    OverlayBadge* statusBadge_;
    SelectionCheckView* check_;
    std::unique_ptr<HoverTracker> hover_;
    std::optional<PhotoSummary> photo_;
    mutable std::optional<std::string> accessibleLabel_;
    bool hovering_ = false;
    bool selected_ = false;
    bool highlighted_ = false;
};

// The heading over one day: its label and, beside it, the detail line; the heading sits 12
// points above the day's first row, the rest of a taller header is the gap above it.
class LibraryDayHeaderView : public QWidget {
public:
    explicit LibraryDayHeaderView(QWidget* parent = nullptr);
    void configure(const std::string& label, const std::string& detail, double inset);
    Label* label() const { return label_; }
    Label* detail() const { return detail_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    Label* label_;
    Label* detail_;
    double inset_ = 20;
};

// The paging band under the last day: a spinner while the next page loads, the footer's text,
// and "Try Again" after a failed page.
class LibraryFooterView : public QWidget {
public:
    explicit LibraryFooterView(QWidget* parent = nullptr);
    void configure(const std::optional<LibraryFooter>& footer, std::function<void()> retry);
    Label* label() const { return label_; }
    SpinnerView* spinner() const { return spinner_; }
    QAbstractButton* button() const { return button_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    SpinnerView* spinner_;
    Label* label_;
    QAbstractButton* button_;
    std::function<void()> retry_;
};

// The floating capsule naming the day at the top of the visible grid; it fades in and out and
// lets every click through.
class LibraryDatePill : public QWidget {
public:
    explicit LibraryDatePill(QWidget* parent = nullptr);
    void show(const std::optional<std::string>& label);
    const std::optional<std::string>& current() const { return current_; }
    double alpha() const { return alpha_; }
    QString text() const { return text_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setAlpha(double alpha);
    QFont font_;
    QString text_;
    std::optional<std::string> current_;
    double alpha_ = 0;
    // Counts fades, so that only the last one's end hides the pill.
    int fade_ = 0;
};

} // namespace korvane
