#pragma once

#include "Concurrency/Event.h"
#include "KorvaneApp/SignIn/SignedInUser.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QMainWindow;

namespace korvane {

class Label;
class RemoteImageView;

// The account's round picture: its initial on the accent's tint, and over it the account's
// avatar once it has one (the letter shows while the picture loads or when it fails).
class AccountAvatarView final : public QWidget {
public:
    explicit AccountAvatarView(int diameter, QWidget* parent = nullptr);
    void update(const std::optional<SignedInUser>& user);
    const QString& initial() const { return initial_; }
    RemoteImageView* picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int diameter_;
    QString initial_;
    RemoteImageView* picture_;
};

// The row at the foot of the sidebar: avatar, name, plan and a chevron; a click (or Space,
// Return, Enter while focused) opens the account menu.
class AccountRowView final : public QWidget {
public:
    explicit AccountRowView(QWidget* parent = nullptr);
    void update(const std::optional<SignedInUser>& user);

    Event<> onClick;
    bool isOpen() const { return open_; }
    void setOpen(bool open);
    bool pressed() const { return pressed_; }
    bool hovering() const { return hovering_; }
    std::string nameText() const;
    std::string planText() const;
    AccountAvatarView* avatar() const { return avatar_; }
    // The fill behind the row: open or pressed, hovered, or none.
    double backgroundAlpha() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    AccountAvatarView* avatar_;
    Label* name_;
    Label* plan_;
    bool hovering_ = false;
    bool pressed_ = false;
    bool open_ = false;
};

// The storage bar under the account menu's header: orange from 0.9, never narrower than tall.
class AccountMeterView final : public QWidget {
public:
    explicit AccountMeterView(QWidget* parent = nullptr);
    double fraction() const { return fraction_; }
    void setFraction(double fraction);
    // The filled part for the current size; empty for no fill.
    QRectF fillRect() const;
    QColor fillColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fraction_ = 0;
};

// The account menu's first item: avatar, name with the plan's badge, e-mail, storage and meter.
class AccountMenuHeaderView final : public QWidget {
public:
    AccountMenuHeaderView(const SignedInUser& user, int width, QWidget* parent = nullptr);
    AccountMeterView* meter() const { return meter_; }
    bool showsEmail() const;
    std::string storageText() const;

private:
    Label* email_;
    Label* storage_;
    AccountMeterView* meter_;
};

} // namespace korvane
