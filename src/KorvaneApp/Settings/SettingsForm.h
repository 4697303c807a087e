#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Event.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/Runtime/ErrorCenter.h"
#include "KorvaneApp/Widgets/PillButton.h"
#include "KorvaneApp/Widgets/SurfaceView.h"
#include "KorvaneApp/Widgets/SwitchButton.h"
#include "UI/DynamicColor.h"
#include "UI/Label.h"

#include <QAbstractButton>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace korvane {

class SettingsHost;

// The colours of the settings form, light and dark.
struct SettingsColors {
    static const DynamicColor& windowBackground();
    static const DynamicColor& cardFill();
    static const DynamicColor& hairline();
    static const DynamicColor& primaryText();
    static const DynamicColor& secondaryText();
    static const DynamicColor& headingText();
    static const DynamicColor& meterFill();
};

// Label makers with the form's fonts and colours.
Label* makeRowTitleLabel(const std::string& text);
Label* makeFootnoteLabel(const std::string& text);
Label* makeCardHeadingLabel(const std::string& text);
Label* makeMonospacedLabel(const std::string& text, const DynamicColor& color, double size);

// The form's on/off switch is the kit's.
using SettingsSwitch = SwitchButton;

// A capsule button of the form: destructive or secondary, regular size, no symbol.
class SettingsButton : public PillButton {
public:
    SettingsButton(const std::string& title, bool destructive, std::function<void()> run,
                   QWidget* parent = nullptr);
    std::function<void()> run;
};

// A thin progress bar: the window-background track, the fill in the accent below 90 % and orange
// from there.
class SettingsMeter : public QWidget {
public:
    explicit SettingsMeter(QWidget* parent = nullptr);
    double fraction() const { return fraction_; }
    void setFraction(double fraction);
    std::string accessibilityValue() const;
    // The fill's colour as drawn now; none when only the track shows.
    std::optional<QColor> fillColor() const;
    QSize sizeHint() const override { return {200, 6}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    double fraction_ = 0;
};

// A row: title, optional subtitle and one trailing control; or one arbitrary view.
class SettingsRow : public QWidget {
public:
    SettingsRow(const std::string& title, const std::optional<std::string>& subtitle, QWidget* control);
    explicit SettingsRow(QWidget* content);

    Label* titleLabel() const { return titleLabel_; }
    Label* subtitleLabel() const { return subtitleLabel_; }
    QWidget* control() const { return control_; }
    // Every row is at least 40 points high.
    QSize sizeHint() const override;

private:
    Label* titleLabel_ = nullptr;
    Label* subtitleLabel_ = nullptr;
    QWidget* control_ = nullptr;
};

// A rounded card of rows with hairlines between them.
class SettingsCard : public SurfaceView {
public:
    explicit SettingsCard(std::vector<QWidget*> rows);
    // Replaces every row; a separator goes between each two, none at the ends.
    void setRows(std::vector<QWidget*> rows);
    QVBoxLayout* rows() const { return rows_; }
    // The separators now in the card.
    int separatorCount() const;

private:
    QVBoxLayout* rows_;
};

// A pane of the settings window: one 560-point column in a 640-point page that scrolls beyond 600
// points. Panes fill it in `build`, once, when first shown.
class SettingsPage : public QWidget {
public:
    explicit SettingsPage(std::shared_ptr<SettingsHost> host, QWidget* parent = nullptr);
    ~SettingsPage() override;

    const std::string& title() const { return title_; }
    void setTitle(const std::string& title) { title_ = title; }

    // Builds the contents once; the window calls it before the page is first shown.
    void ensureBuilt();
    bool isBuilt() const { return built_; }
    // Called every time the page is about to be shown (after it is built).
    virtual void aboutToShow() {}

    SettingsCard* addCard(const std::optional<std::string>& title, std::vector<QWidget*> rows,
                          const std::optional<std::string>& footer);
    Label* addNote(const std::string& text);
    void fitToContent();
    // 640 by the fitted height.
    QSize preferredContentSize() const { return preferredSize_; }
    // Told when the preferred size changes.
    Event<> onPreferredSizeChange;

    // Runs the operation in a GUI-thread task; a failure becomes a notice of the scope, with the
    // error's own text or the failure text when it has none. The task holds the host, so a failure is
    // reported even when the window has closed meanwhile.
    Task<void> perform(ErrorCenter::Scope scope, std::string failure, std::function<Async<void>()> operation);

    const std::shared_ptr<SettingsHost>& host() const { return host_; }
    QVBoxLayout* stack() const { return stack_; }
    QWidget* column() const { return column_; }
    QScrollArea* scroll() const { return scroll_; }

protected:
    virtual void build() {}
    void paintEvent(QPaintEvent* event) override;
    void holdSize();
    bool event(QEvent* event) override;

private:
    std::shared_ptr<SettingsHost> host_;
    std::string title_;
    QScrollArea* scroll_;
    QWidget* document_;
    QWidget* column_;
    QVBoxLayout* stack_;
    QSize preferredSize_{640, 300};
    bool built_ = false;
};

} // namespace korvane
