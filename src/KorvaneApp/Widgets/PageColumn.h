#pragma once

class QVBoxLayout;
class QWidget;

namespace korvane {

// A page's sections in one centred column: at most `limit` wide including its side padding,
// which is 36 points on wide pages and 24 on narrow ones, 24 points below the top and 48
// above the bottom of its host.
class PageColumn {
public:
    PageColumn(QWidget* host, double limit);

    QWidget* stack() const { return stack_; }
    double padding() const { return padding_; }
    double limit() const { return limit_; }
    double maxWidth() const { return limit_ - 2 * padding_; }

    // The page's current width (its window's, or its own without a window).
    void updatePadding(double width);
    // Appends a section `spacing` points below the previous one (the first gets no gap).
    void append(QWidget* view, double spacing);
    // Removes and destroys every section.
    void removeAll();

private:
    QVBoxLayout* layout() const;

    QWidget* host_;
    QWidget* stack_;
    double padding_ = 36;
    double limit_;
};

} // namespace korvane
