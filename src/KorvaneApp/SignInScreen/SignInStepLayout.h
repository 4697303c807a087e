#pragma once

#include <QLayout>
#include <vector>

class QWidget;

namespace korvane {

// A vertical stack of views centred across its width, each followed by its own space; a hidden
// view takes no room and neither does the space after it, so a step closes up around what it
// does not show.
class SignInStepLayout : public QLayout {
public:
    explicit SignInStepLayout(QWidget* parent = nullptr);
    ~SignInStepLayout() override;

    void addView(QWidget* view, int spaceAfter = 0);
    void setSpaceAfter(QWidget* view, int space);
    int spaceAfter(const QWidget* view) const;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return static_cast<int>(entries_.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override { return sizeHint(); }
    void setGeometry(const QRect& rect) override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override { return {}; }

private:
    struct Entry {
        QLayoutItem* item;
        int spaceAfter;
    };
    int itemWidth(const Entry& entry, int width) const;
    int itemHeight(const Entry& entry, int width) const;

    std::vector<Entry> entries_;
};

} // namespace korvane
