#pragma once

#include <QWidget>
#include <optional>
#include <string>
#include <vector>

class QVBoxLayout;

namespace korvane {

class PageScrollView;

// Where a camera page's column sits in its document: as wide as the document less 32 points on
// each side, never wider than the page's limit, centred when the document is wider.
struct CameraPageColumn {
    static constexpr double top = 24;
    static constexpr double bottom = 32;
    static constexpr double side = 32;
    static constexpr double spacing = 22;
    static constexpr double stateMaxWidth = 460;

    double x = 0;
    double width = 0;

    static CameraPageColumn in(double documentWidth, double maxContentWidth);
    bool operator==(const CameraPageColumn&) const = default;
};

// A scrolling camera page: one centred column of content, or a centred state view (loading,
// nothing to show, a failure with its retry button) in its place. Pages derive from it, give
// their limit through `maxContentWidth` and fill the column with `showContent`.
class CameraPage : public QWidget {
public:
    explicit CameraPage(QWidget* parent = nullptr);
    ~CameraPage() override;

    // The widest the column may grow, in points.
    virtual double maxContentWidth() const { return 1100; }
    // Shows the column with these views, in order, each as wide as the column. Views of the
    // previous column that are not shown again are deleted once control returns to the loop.
    virtual void showContent(const std::vector<QWidget*>& views);
    // Shows one view centred in place of the column, at most 460 points wide. The column keeps
    // its views for a later `showContent`.
    virtual void showState(QWidget* view);

    QWidget* stack() const { return stack_; }
    PageScrollView* scroll() const { return scroll_; }
    QWidget* document() const { return document_; }
    QWidget* stateHost() const { return stateHost_; }
    std::vector<QWidget*> arrangedViews() const;

private:
    QVBoxLayout* stackLayout() const;

    QWidget* document_;
    QWidget* stack_;
    PageScrollView* scroll_;
    QWidget* stateHost_;
};

// The state view of a camera page: a spinner while loading, a symbol, a title, a detail and a row
// of action buttons, each only when given, centred in one column.
QWidget* makeCameraStateView(const std::optional<std::string>& symbol,
                             const std::optional<std::string>& title,
                             const std::optional<std::string>& detail, const std::vector<QWidget*>& actions,
                             bool loading);
// What screen readers hear of a state view: the title and the detail that are given, joined by
// ". ".
std::string cameraStateLabel(const std::optional<std::string>& title,
                             const std::optional<std::string>& detail);

// A camera page's header: the large title on one line (cut at the tail) over an optional subtitle,
// and the page's buttons at the trailing end.
QWidget* makeCameraPageHeader(const std::string& title, const std::optional<std::string>& subtitle,
                              const std::vector<QWidget*>& trailing);

} // namespace korvane
