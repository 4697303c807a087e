#pragma once

#include "Concurrency/Event.h"
#include "Concurrency/Lifetime.h"
#include "KorvaneApp/SignIn/SignedInUser.h"
#include "KorvaneApp/Widgets/SurfaceView.h"
#include "UI/Animation.h"
#include "UI/Image.h"

#include <QPushButton>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace korvane {

class ImageView;
class Label;
class RemoteImageView;

// The profile's banner: the account's picture filling it, or a soft accent gradient with a photo
// symbol while there is none. Its top corners follow the card's.
class BannerView final : public QWidget {
public:
    explicit BannerView(const std::optional<std::string>& banner, QWidget* parent = nullptr);
    // The picture, or none while the placeholder shows.
    RemoteImageView* image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    RemoteImageView* image_ = nullptr;
    ImageView* symbol_ = nullptr;
};

// A translucent dark button over imagery: a symbol and a title in white.
class OverlayButton final : public QPushButton {
public:
    OverlayButton(const std::string& title, const std::string& symbol, QWidget* parent = nullptr);
    Event<> onPress;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::string title_;
    std::optional<Image> symbol_;
    bool hovering_ = false;
};

// The round avatar that acts as a button: the picture (or a person symbol) in a ringed disc, a
// scrim while the pointer is over it, and a camera badge at its lower trailing edge. Only the
// circle and the badge take the pointer; a press anywhere else in its square is the card's.
class AvatarButton final : public QWidget {
public:
    explicit AvatarButton(const std::optional<std::string>& avatar, QWidget* parent = nullptr);
    Event<> onPress;

    bool hovering() const { return hovering_; }
    // The scrim's opacity as drawn now (0 to 1).
    double scrimAlpha() const;
    QWidget* badge() const { return badge_; }
    RemoteImageView* image() const { return image_; }
    // Whether a point in the button's own coordinates is the button's.
    bool takesPoint(const QPointF& point) const;

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setHovering(bool hovering);
    void press();

    QWidget* disc_;
    RemoteImageView* image_ = nullptr;
    ImageView* symbol_ = nullptr;
    QWidget* scrim_;
    QWidget* ring_;
    QWidget* badge_;
    bool hovering_ = false;
    bool pressedInside_ = false;
    KeyedAnimations animations_;
};

// The plan's capsule: its name in the brand violet on a faint violet fill.
class PlanPill final : public QWidget {
public:
    explicit PlanPill(const std::string& text, QWidget* parent = nullptr);
    Label* label() const { return label_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Label* label_;
};

// The account's card: banner with its change button, avatar, plan pill, name, e-mail address and
// a hint. Built from one user and replaced whole when the user changes.
class ProfileCardView final : public SurfaceView {
public:
    explicit ProfileCardView(const SignedInUser& user, QWidget* parent = nullptr);

    Event<> onChangeBanner;
    Event<> onChangeAvatar;

    BannerView* banner() const { return banner_; }
    OverlayButton* changeBannerButton() const { return changeBanner_; }
    AvatarButton* avatar() const { return avatar_; }
    PlanPill* planPill() const { return pill_; }
    Label* nameLabel() const { return name_; }
    Label* emailLabel() const { return email_; }
    Label* hintLabel() const { return hint_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Where the parts stand in a card of a width, and the card's height there.
    struct Layout {
        int banner = 0;
        int avatarTop = 0;
        QRect name, email, hint;
        int height = 0;
    };
    Layout layoutFor(int width) const;

    BannerView* banner_;
    OverlayButton* changeBanner_;
    AvatarButton* avatar_;
    PlanPill* pill_;
    Label* name_;
    Label* email_;
    Label* hint_;
    Lifetime lifetime_;
};

// The account's photography memory: eyebrow, title, the memory's text and, when it has one, the
// day it was written.
class MemoryCardView final : public SurfaceView {
public:
    MemoryCardView(const std::string& memory,
                   const std::optional<std::chrono::system_clock::time_point>& generatedAt,
                   QWidget* parent = nullptr);

    Label* bodyLabel() const { return body_; }
    // The date line, or none without a date.
    Label* dateLabel() const { return date_; }

private:
    Label* body_;
    Label* date_ = nullptr;
};

} // namespace korvane
