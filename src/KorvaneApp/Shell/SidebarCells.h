#pragma once

#include "KorvaneApp/Runtime/SidebarItem.h"
#include "KorvaneUploadText/UploadNotifications.h"
#include "UI/Animation.h"
#include "UI/Image.h"

#include <QWidget>
#include <optional>
#include <string>

namespace korvane {

class Label;
class SpinnerView;

// A ring filled clockwise from the top by `progress` (0 to 1), the accent's colour, grey when
// muted; a new value sweeps from the last in 0.32 s (jumps under reduce motion).
class ProgressRingView final : public QWidget {
public:
    explicit ProgressRingView(QWidget* parent = nullptr);
    double progress() const { return progress_; }
    bool muted() const { return muted_; }
    void setProgress(double progress);
    void setMuted(bool muted);
    // The fraction of the ring drawn now.
    double shownFraction() const;
    QColor valueColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double progress_ = 0;
    bool muted_ = false;
    KeyedAnimations animations_;
};

// The badge at the end of the Upload and Camera rows: a spinner, a ring with its percent, a dot
// or a count, or nothing.
class SidebarBadgeView final : public QWidget {
public:
    explicit SidebarBadgeView(QWidget* parent = nullptr);
    void apply(const UploadPresenter::SidebarBadge& badge);

    QWidget* spinner() const;
    ProgressRingView* ring() const { return ring_; }
    Label* percent() const { return percent_; }
    QWidget* dot() const;
    Label* count() const;
    // The capsule behind the count.
    QColor countFill() const;
    bool dotIsWarning() const { return dotIsWarning_; }
    bool spinning() const;

protected:
    bool event(QEvent* event) override;

private:
    class Dot;
    class Count;
    Label* percent_;
    SpinnerView* spinner_;
    ProgressRingView* ring_;
    Dot* dot_;
    Count* count_;
    bool dotIsWarning_ = false;
};

// A screen's row: its icon (the assistant's own glyph for Tobrin), title and badge.
class SidebarCell final : public QWidget {
public:
    explicit SidebarCell(SidebarItem item, QWidget* parent = nullptr);
    SidebarItem item() const { return item_; }
    SidebarBadgeView* badge() const { return badge_; }
    bool isActive() const { return active_; }
    void setActive(bool active);
    QColor iconColor() const;
    const std::optional<Image>& icon() const { return icon_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    SidebarItem item_;
    std::optional<Image> icon_;
    Label* title_;
    SidebarBadgeView* badge_;
    bool active_ = false;
};

// A chat's row: its title on one line, cut at the tail.
class SidebarChatCell final : public QWidget {
public:
    explicit SidebarChatCell(QWidget* parent = nullptr);
    void setTitle(const std::string& title);
    std::string title() const;

private:
    Label* title_;
};

// The group header, the date header and "Show More".
enum class SidebarTextRow { section, chatGroup, loadMore };
QWidget* makeSidebarTextCell(SidebarTextRow kind, const std::string& text);

} // namespace korvane
