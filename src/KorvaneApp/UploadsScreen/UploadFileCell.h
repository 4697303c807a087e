#pragma once

#include "Concurrency/Event.h"
#include "Concurrency/Lifetime.h"
#include "KorvaneApp/UploadsScreen/UploadEntryCell.h"
#include "UI/Animation.h"

#include <QImage>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace korvane {

struct Bitmap;
class PillButton;
class SpinnerView;
class UploadThumbnails;

// A file's row: its thumbnail, name and details, the status column with its symbol, spinner or
// bar, and the row's action and menu buttons shown on hover or selection.
class UploadFileCell final : public UploadEntryCell {
public:
    UploadFileCell();

    Event<const UploadEntries::RowEntry&> onAction;
    Event<const UploadEntries::RowEntry&, QWidget*> onMore;
    std::shared_ptr<UploadThumbnails> thumbnails;

    void configure(const UploadEntries::Entry& entry) override;
    void setSelected(bool selected) override;
    const std::optional<UploadEntries::RowEntry>& entry() const { return entry_; }
    PillButton* actionButton() const { return action_; }
    SpinnerView* spinner() const { return spinner_; }
    bool hasPicture() const { return !picture_.isNull(); }
    // What the pointer's tip says at a point of the cell: the status tip over the status column,
    // the whole file name anywhere else (long names are cut in the middle on the row).
    QString toolTipAt(QPoint point) const;
    const KeyedAnimations* animations() const override { return &animations_; }

protected:
    void compactChanged() override { placeButtons(); }
    void resizeEvent(QResizeEvent*) override { placeButtons(); }
    // A spinner stops while hidden: a list shown again spins it once more.
    void showEvent(QShowEvent*) override;
    bool event(QEvent* event) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    double leading() const;
    double statusWidth() const { return compact() ? 132 : 168; }
    double actionsWidth() const { return compact() ? 124 : 132; }
    // Where the status column begins: before the action column, 12 points apart.
    double statusX() const { return width() - 10 - actionsWidth() - 12 - statusWidth(); }
    // Work in progress spins unless motion is reduced; then the row shows the still arrows.
    void showIndicator();
    void placeButtons();
    void setMoreShown();
    void showThumbnail();

    // The row bar's fill, 0 to 1; none when the row shows no bar.
    static std::optional<double> barValue(const UploadEntries::RowEntry& row);
    // A bar that moves on for the same file eases there; a cell reused for another file, reduced
    // motion or a cell out of any window shows the value at once.
    void animateBar(std::optional<double> before, std::optional<double> after);

    std::optional<UploadEntries::RowEntry> entry_;
    KeyedAnimations animations_;
    PillButton* action_;
    PillButton* more_;
    SpinnerView* spinner_;
    bool hovering_ = false;
    std::string loading_;
    std::shared_ptr<const Bitmap> bitmap_;
    QImage picture_;
    Lifetime lifetime_;
};

} // namespace korvane
