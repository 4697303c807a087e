#pragma once

#include <QWidget>
#include <string>

class QHBoxLayout;

namespace korvane {

class FittingLabel;
class Label;

// A page's heading: a small upper-case eyebrow, a large single-line title, a wrapping
// subtitle, and on the right a row of accessory controls the screen adds.
class PageHeaderView : public QWidget {
public:
    PageHeaderView(const std::string& eyebrow, const std::string& title, const std::string& subtitle,
                   QWidget* parent = nullptr);

    Label* eyebrowLabel() const { return eyebrowLabel_; }
    Label* titleLabel() const { return titleLabel_; }
    FittingLabel* subtitleLabel() const { return subtitleLabel_; }
    QWidget* accessories() const { return accessories_; }
    QHBoxLayout* accessoriesLayout() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* spacer_;
    Label* eyebrowLabel_;
    Label* titleLabel_;
    FittingLabel* subtitleLabel_;
    QWidget* accessories_;
};

} // namespace korvane
