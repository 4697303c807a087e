/*
 * Stacks a page's sections vertically and centres that stack in a host widget. PageColumn adds and
 * removes the sections and holds the padding, while ColumnLayout places the stack and reads
 * padding and maximum width from the PageColumn whenever it computes a size. The PageColumn must
 * therefore outlive any layout of its host, and a change of padding must invalidate that layout.
 */
#include "KorvaneApp/Widgets/PageColumn.h"

#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

constexpr int kTop = 24;
constexpr int kBottom = 48;

// Places the column in its host: as wide as the host allows within the padding and the
// maximum width, centred, and makes the host as tall as the column plus its gaps.
class ColumnLayout : public QLayout {
public:
    ColumnLayout(QWidget* host, const PageColumn* column)
        : QLayout(host)
        , column_(column) {
        setContentsMargins(0, 0, 0, 0);
    }
    // Deletes the layout item only; the widget in it belongs to its Qt parent.
    ~ColumnLayout() override { delete item_; }

    void addItem(QLayoutItem* item) override { item_ = item; }
    QLayoutItem* itemAt(int i) const override { return i == 0 ? item_ : nullptr; }
    // Ownership passes to the caller, so the pointer is cleared to keep the destructor from
    // deleting the item again.
    QLayoutItem* takeAt(int i) override {
        QLayoutItem* item = i == 0 ? item_ : nullptr;
        if (item) {
            item_ = nullptr;
        }
        return item;
    }
    int count() const override { return item_ ? 1 : 0; }

    // With a limit of 900 and a padding of 24, a host 1000 wide gives min(952, 852) = 852. A host
    // narrower than its padding gives 0, not a negative width.
    int columnWidth(int hostWidth) const {
        double w = std::min(hostWidth - 2 * column_->padding(), column_->maxWidth());
        return std::max(0, static_cast<int>(std::floor(w)));
    }
    int columnHeight(int width) const {
        if (!item_) {
            return 0;
        }
        return item_->hasHeightForWidth() ? item_->heightForWidth(width) : item_->sizeHint().height();
    }
    QSize sizeHint() const override {
        int w = item_ ? item_->sizeHint().width() : 0;
        return {static_cast<int>(w + 2 * column_->padding()), columnHeight(w) + kTop + kBottom};
    }
    QSize minimumSize() const override { return {0, kTop + kBottom}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return columnHeight(columnWidth(width)) + kTop + kBottom; }
    void setGeometry(const QRect& r) override {
        QLayout::setGeometry(r);
        if (!item_) {
            return;
        }
        int w = columnWidth(r.width());
        item_->setGeometry(QRect(r.x() + (r.width() - w) / 2, r.y() + kTop, w, columnHeight(w)));
    }

private:
    const PageColumn* column_;
    QLayoutItem* item_ = nullptr;
};

} // namespace

PageColumn::PageColumn(QWidget* host, double limit)
    : host_(host)
    , stack_(new QWidget())
    , limit_(limit) {
    auto* sections = new QVBoxLayout(stack_);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(0);
    sections->setAlignment(Qt::AlignTop);
    auto* column = new ColumnLayout(host, this);
    // The stack was created without a parent; adding it here makes it a child of the host.
    column->addWidget(stack_);
}

QVBoxLayout* PageColumn::layout() const {
    return static_cast<QVBoxLayout*>(stack_->layout());
}

// Widths from 1100 up get 36. An unchanged padding returns early, so most resizing costs no extra
// layout; a changed one can alter the column's height, so the host's parent layout is told as
// well.
void PageColumn::updatePadding(double width) {
    double padding = width < 1100 ? 24 : 36;
    if (padding == padding_) {
        return;
    }
    padding_ = padding;
    host_->layout()->invalidate();
    host_->updateGeometry();
}

void PageColumn::append(QWidget* view, double spacing) {
    if (layout()->count() > 0) {
        layout()->addSpacing(static_cast<int>(std::lround(spacing)));
    }
    // Every section spans the column's width.
    layout()->addWidget(view);
}

// Spacers come out of the layout too and have no widget. Sections are hidden at once but destroyed
// later from the event loop, so one may trigger its own removal.
void PageColumn::removeAll() {
    while (QLayoutItem* item = layout()->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

} // namespace korvane
