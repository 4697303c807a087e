#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

class QKeyEvent;

namespace korvane {

class PageScrollView;

// The root view of a scrolling screen: a container that fills it and hosts the page; when
// the page is a scroll view, the arrow, page, Home, End and space keys scroll it.
class ScreenRootView : public QWidget {
public:
    explicit ScreenRootView(QWidget* parent = nullptr);

    QWidget* container() const { return container_; }
    PageScrollView* scrollView() const { return scrollView_; }
    void setContent(QWidget* view);

    // How far a key scrolls: none for keys that are not page keys.
    static std::optional<double> pageDelta(const QKeyEvent& key, double clipHeight, double topInset);
    // The clip view's new origin after scrolling `delta` from `origin`, kept in range.
    static double scrolledOrigin(double origin, double delta, double documentHeight, double clipHeight,
                                 double topInset, double bottomInset);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* container_;
    QPointer<PageScrollView> scrollView_;
};

} // namespace korvane
