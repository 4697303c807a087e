#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

namespace korvane {

class SkeletonView;

// A media grid's cell: it shows one of the views it holds (a tile or card, a placeholder, the
// message) filling the cell. Each view is made on first need and kept for when the cell is
// reused for another kind of item.
class MediaGridCell : public QWidget {
public:
    using QWidget::QWidget;

    // Shows the view in `slot`, made by `make()` when there is none yet.
    template <class View, class Make> View* show(View*& slot, Make make) {
        if (!slot) {
            slot = make();
            hold(slot);
        }
        showOnly(slot);
        return slot;
    }
    // Shows `view` in place of the one `slot` held, which goes.
    void replace(QPointer<QWidget>& slot, QWidget* view);
    // Shows the loading placeholder.
    void showSkeleton();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void hold(QWidget* view);
    void showOnly(QWidget* shown);

    std::vector<QPointer<QWidget>> views_;
    SkeletonView* skeleton_ = nullptr;
};

} // namespace korvane
