#pragma once

#include "Concurrency/Event.h"
#include "Concurrency/Lifetime.h"
#include "KorvaneApp/SignInScreen/SignInRules.h"
#include "KorvaneApp/Widgets/FittingLabel.h"
#include "KorvaneApp/Widgets/PillButton.h"
#include "UI/Animation.h"
#include "UI/HoverTracker.h"
#include "UI/Image.h"
#include "UI/ImageView.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QVBoxLayout;

namespace korvane {

// The controls the sign-in screen builds its forms from, in the brand's light and dark colours.

// The capsule push button of the sign-in forms, 44 high, in three tones: ink (filled in the
// ink colour), quiet (the quiet fill) and plain (no fill at rest). The kit's pill tracks the
// pointer, the press, the keys and the appearance; this one gives it the forms' size, fills and
// an optional trailing symbol. Connect to `clicked()`.
class SignInButton : public PillButton {
public:
    using Tone = SignInButtonLook::Tone;

    SignInButton(std::string text, Tone tone, std::optional<std::string> symbol = std::nullopt,
                 bool symbolTrails = false, QWidget* parent = nullptr);
    ~SignInButton() override;

    Tone tone() const { return tone_; }
    std::string text() const { return title(); }
    const std::optional<Image>& image() const { return image_; }
    bool symbolTrails() const { return symbolTrails_; }
    const std::string& displayedTitle() const { return displayedTitle_; }
    QColor fillColor() const { return fill_; }
    QColor titleColor() const;
    double alphaValue() const { return isEnabled() ? 1.0 : SignInButtonLook::disabledAlpha; }
    // The width of title and image as drawn, before the padding.
    double contentWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void updateContent() override;
    void updateColors() override;
    void paintEvent(QPaintEvent* event) override;

private:
    Tone tone_;
    std::optional<std::string> symbol_;
    bool symbolTrails_;
    std::optional<Image> image_;
    std::string displayedTitle_;
    QColor fill_{0, 0, 0, 0};
};

// A borderless button that shows only a symbol in the muted colour (the password's reveal).
class SignInIconButton : public QAbstractButton {
public:
    explicit SignInIconButton(QWidget* parent = nullptr);

    const std::string& symbol() const { return symbol_; }
    void setSymbol(const std::string& symbol);
    QSize sizeHint() const override { return {28, 28}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::string symbol_;
    std::optional<Image> image_;
};

// A borderless line edit that tells its owner when it gains focus (true) and loses it (false);
// the outline around it shows the focus.
class SignInTextField : public QLineEdit {
public:
    explicit SignInTextField(QWidget* parent = nullptr);

    Event<bool> onFocusChange;

    // The field's font and placeholder, in the ink and muted colours.
    void style(const Font& font, const std::string& placeholder);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    void updateColors();
};

// The same field with its text concealed.
class SignInSecureField : public SignInTextField {
public:
    explicit SignInSecureField(QWidget* parent = nullptr);
};

// A rounded outline that shows focus (the accent colour) and invalid input (the error colour,
// which wins), both 1.5 wide; idle it is a 1-point hairline.
class SignInOutlineView : public QWidget {
public:
    explicit SignInOutlineView(QWidget* parent = nullptr);

    bool isFocused() const { return focused_; }
    void setFocused(bool focused);
    bool isInvalid() const { return invalid_; }
    void setInvalid(bool invalid);

    QColor borderColor() const { return border_; }
    double borderWidth() const { return borderWidth_; }
    QColor fillColor() const { return fill_; }
    // How often the outline recomputed its look: a write of the same value does not.
    int restyles() const { return restyles_; }

protected:
    void restyle();
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool focused_ = false;
    bool invalid_ = false;
    QColor border_;
    double borderWidth_ = 1;
    QColor fill_;
    int restyles_ = 0;
};

// An outline holding titled rows of fields, with a hairline between rows; it shows focus while
// any of its fields has focus, and the title of the row being edited turns to the strong accent.
class SignInFieldGroup : public SignInOutlineView {
public:
    explicit SignInFieldGroup(QWidget* parent = nullptr);

    void addRow(const std::string& title, QWidget* content, std::vector<SignInTextField*> reporters);

    int rowCount() const { return static_cast<int>(titles_.size()); }
    int separatorCount() const { return separators_; }
    const Label* rowTitle(int row) const { return titles_.at(static_cast<std::size_t>(row)); }

private:
    QVBoxLayout* stack_;
    std::set<const void*> focused_;
    std::vector<Label*> titles_;
    int separators_ = 0;
    Lifetime lifetime_;
};

// A wrapping, centred sign-in text of one size in the muted colour, with an optional emphasised
// part (medium weight, ink colour) at its first occurrence.
class SignInText : public QLabel {
public:
    SignInText(double size, int width, QWidget* parent = nullptr);

    void setContent(const std::string& text, const std::string& emphasis = {});
    const std::string& plainText() const { return text_; }
    const std::string& emphasis() const { return emphasis_; }

protected:
    bool event(QEvent* event) override;

private:
    void rebuild();

    double size_;
    std::string text_;
    std::string emphasis_;
};

// The error line under a form: an icon and a wrapping text in the error colour. The same text
// shown again is not announced again.
class SignInInlineError : public QWidget {
public:
    explicit SignInInlineError(QWidget* parent = nullptr);

    // Shows a non-empty text; none or an empty one hides the line.
    void show(const std::optional<std::string>& text);
    const std::optional<std::string>& shown() const { return shown_; }
    const FittingLabel* label() const { return label_; }

private:
    ImageView* icon_;
    FittingLabel* label_;
    std::optional<std::string> shown_;
};

// The notice box of the screen: an icon, the title with an optional detail line, and an
// optional "Try Again" action, in the tone's colours.
class SignInNotice : public QWidget {
public:
    explicit SignInNotice(QWidget* parent = nullptr);

    void apply(const std::optional<SignInNoticeContent>& content);
    const std::optional<SignInNoticeContent>& content() const { return content_; }
    PillButton* action() const { return action_; }
    const Label* titleLabel() const { return title_; }
    const Label* detailLabel() const { return detail_; }
    QColor fillColor() const;
    QColor borderColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void updateContent();

    PillButton* action_;
    ImageView* icon_;
    FittingLabel* title_;
    FittingLabel* detail_;
    std::optional<SignInNoticeContent> content_;
    std::optional<std::string> announced_;
};

// The brand mark at a fixed side, in the artwork of the light or dark appearance.
class KorvaneMarkView : public QWidget {
public:
    KorvaneMarkView(std::optional<std::string> label, int side, QWidget* parent = nullptr);

    // The artwork's name for the current appearance.
    std::string imageName() const;
    const std::optional<Image>& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void updateImage();

    std::optional<Image> image_;
    std::string loaded_;
};

// The ring that spins around the brand mark while the browser sign-in waits; it stands still
// with reduce motion on.
class SignInProgressRing : public QWidget {
public:
    explicit SignInProgressRing(QWidget* parent = nullptr);

    const KeyedAnimations& animations() const { return animations_; }
    QColor trackColor() const;
    QColor arcColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;

private:
    void followWindow();

    KeyedAnimations animations_;
};

// The screen's background in the canvas colour.
class SignInBackgroundView : public QWidget {
public:
    explicit SignInBackgroundView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};

} // namespace korvane
