#pragma once

#include <QScrollArea>

namespace korvane {

// A borderless, transparent vertical scroll view whose document spans its width and takes
// its height from its own content. Content insets keep room above and below the document:
// the document's origin runs from -top inset to (document height - clip height + bottom
// inset).
class PageScrollView : public QScrollArea {
public:
    explicit PageScrollView(QWidget* document, QWidget* parent = nullptr);

    QWidget* document() const { return document_; }
    double topInset() const { return top_; }
    double bottomInset() const { return bottom_; }
    void setContentInsets(double top, double bottom);

    double clipHeight() const;
    double documentHeight() const;
    // The clip view's vertical origin in document coordinates.
    double origin() const;
    void scrollToOrigin(double y);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutDocument();

    QWidget* document_;
    QWidget* canvas_;
    double top_ = 0;
    double bottom_ = 0;
};

PageScrollView* makePageScrollView(QWidget* document);

} // namespace korvane
