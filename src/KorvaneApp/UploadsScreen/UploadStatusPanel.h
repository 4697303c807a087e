#pragma once

#include "Concurrency/Event.h"
#include "KorvaneApp/UploadsScreen/UploadCards.h"
#include "KorvaneApp/UploadsScreen/UploadScreenRules.h"
#include "KorvaneUploadText/UploadPresentation.h"

#include <QAbstractButton>
#include <QColor>
#include <QMenu>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QHBoxLayout;
class QWidget;

namespace korvane {

class ImageView;
class KeyedAnimations;
class Label;
class PillButton;
class SpinnerView;

// The page's progress bar: a filled value with an optional warning tail, a still or sliding
// indeterminate segment, or a muted fill.
// Motion follows the desktop's reduce-motion setting and runs only while the bar is in a window:
// "slide" moves the indeterminate segment, "shimmer" sweeps a sheen over the fill while the upload
// finishes, "fill" eases a change of value.
class UploadBarView : public QWidget {
public:
    explicit UploadBarView(QWidget* parent = nullptr);
    ~UploadBarView() override;
    void apply(const UploadPresenter::Bar& bar, bool shimmer);
    const UploadPresenter::Bar& bar() const { return bar_; }
    QSize sizeHint() const override { return {0, 6}; }
    const KeyedAnimations& animations() const { return *animations_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void updateMotion(std::optional<double> previousFill);

    UploadPresenter::Bar bar_;
    bool shimmer_ = false;
    std::unique_ptr<KeyedAnimations> animations_;
};

// The link after the panel's detail line: its action's label in the accent colour, no bezel.
class UploadDetailLink : public QAbstractButton {
public:
    explicit UploadDetailLink(QWidget* parent = nullptr);
    void setTitle(const std::string& title);
    const std::string& title() const { return title_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string title_;
};

// The status card at the top of the page: glyph, eyebrow, headline with its details button, one
// line of detail, the quiet and primary buttons, the bar and the three counts.
class UploadStatusPanel : public UploadCardView {
public:
    explicit UploadStatusPanel(QWidget* parent = nullptr);

    Event<const UploadPresenter::Action&> onAction;
    Event<> onDetails;
    std::function<void(const std::string&, bool)> announce;

    void apply(const UploadPresenter::Presentation& presentation, bool finishing,
               const UploadScreenRules::CountFigures& counts);
    bool narrow() const { return narrow_; }
    void setNarrow(bool narrow);

    bool quietFolded() const { return fold_.folded(); }
    PillButton* primaryButton() const { return primary_; }
    PillButton* quietButton() const { return quiet_; }
    PillButton* overflowButton() const { return overflow_; }
    QAbstractButton* detailsButton() const { return detailsButton_; }
    UploadDetailLink* detailLink() const { return detailLink_; }
    Label* detail() const { return detail_; }
    // Where the overflow menu opens, in global coordinates: 4 points below the button's left
    // edge, so that no item sits under the pointer.
    QPoint overflowMenuPosition() const;
    // The overflow button's menu while it is open.
    QMenu* overflowMenu() const { return overflowMenu_; }
    Label* headline() const { return headline_; }
    QWidget* counts() const { return counts_; }
    UploadBarView* bar() const { return bar_; }
    ImageView* glyph() const { return glyph_; }
    SpinnerView* spinner() const { return spinner_; }
    // The width the texts have beside the tile and the buttons.
    double textColumnWidth() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    // What a button shows beside its title: a symbol before it, or its key equivalent after it
    // in a colour (kept as drawn, so that renders ten times a second draw nothing new).
    struct ButtonImage {
        std::optional<std::string> symbol;
        std::optional<std::string> shortcut;
        QRgb color = 0;
        bool operator==(const ButtonImage&) const = default;
    };

    void makeTile();
    void makeTextColumn();
    void makeButtons(QHBoxLayout* top);
    void showOverflowMenu();
    void makeCounts();
    void showFold();
    void measure();
    void setButton(PillButton* button, const std::optional<UploadPresenter::Action>& action, bool primary);
    void showImage(PillButton* button, const UploadPresenter::Action& action, bool primary);

    std::optional<UploadPresenter::Presentation> presentation_;
    UploadScreenRules::AnnouncementGate announcements_;
    UploadScreenRules::QuietFold fold_;
    ImageView* glyph_;
    SpinnerView* spinner_;
    UploadCardView* tile_;
    Label* eyebrow_;
    Label* headline_;
    QAbstractButton* detailsButton_;
    Label* detail_;
    UploadDetailLink* detailLink_;
    QPointer<QMenu> overflowMenu_;
    QWidget* textColumn_;
    PillButton* quiet_;
    PillButton* overflow_;
    PillButton* primary_;
    UploadBarView* bar_;
    QWidget* counts_;
    Label* uploaded_;
    Label* toGo_;
    Label* attention_;
    QWidget* attentionBox_;
    ButtonImage quietImage_;
    ButtonImage primaryImage_;
    bool hugging_ = false;
    bool narrow_ = false;
};

} // namespace korvane
