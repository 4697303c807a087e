#pragma once

#include "Concurrency/Event.h"
#include "KorvaneApp/Widgets/ReadOnlyTextView.h"
#include "KorvaneApp/Widgets/TobrinMarkdown.h"
#include "KorvaneCore/assistant/AssistantEntityImage.h"
#include "UI/DynamicColor.h"
#include "UI/Font.h"
#include "UI/HoverTracker.h"
#include "UI/Image.h"
#include "UI/ImageView.h"

#include <QAbstractButton>
#include <QAction>
#include <QUrl>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QHBoxLayout;
class QVBoxLayout;

namespace korvane {

class Label;
class RemoteImageView;
class SpinnerView;
class SurfaceView;

// The assistant's colours: the brand's assistant pairs under the names its views use.
struct TobrinPalette {
    static const DynamicColor& ink();
    static const DynamicColor& inkSecondary();
    static const DynamicColor& inkTertiary();
    static const DynamicColor& accent();
    static const DynamicColor& onAccent();
    static const DynamicColor& accentInk();
    static const DynamicColor& surface();
    static const DynamicColor& canvas();
    static const DynamicColor& raised();
    static const DynamicColor& line();
    static const DynamicColor& lineStrong();
    // The user's message bubble and the transcript's photo cards: the raised colour where the
    // appearance is dark, the canvas elsewhere.
    static const DynamicColor& bubble();
};

// The assistant's fixed fonts, in the brand faces (the system's when those are missing).
struct TobrinFont {
    static const Font& body();
    static const Font& title();
    static const Font& small();
    static const Font& smallMedium();
    static const Font& caption();
    static const Font& mono();
    static const Font& monoSmall();
};

// The persona glyph: the application's "tobrin-glyph" artwork as a 16 × 16 template described
// as "Tobrin", read once; the "sparkles" symbol when the artwork is missing or unreadable.
const std::optional<Image>& tobrinGlyphImage();

// The colour a control draws for its state: 10 % of the ink blended in while pressed, 5 % on
// hover (or while active), the base itself otherwise. A clear base becomes the ink at that alpha.
QColor interactionTint(const QColor& base, bool hovering, bool pressed, const QColor& ink);
QColor interactionTint(const QColor& base, bool hovering, bool pressed, AppearanceName appearance);
// The image turned 45 degrees about its centre, as a template of the same size and description.
Image rotated45(const Image& image);
// Whether the view keeps to its own width rather than filling a column.
bool hugsHorizontally(const QWidget* view);
// Adds `view` to `container`, centred and never larger than it; it keeps its own size.
void embedFilling(QWidget* view, QWidget* container);

// The persona glyph at a size, tinted in the accent; a decoration, not an accessibility element.
class TobrinGlyphView : public ImageView {
public:
    explicit TobrinGlyphView(double size, QWidget* parent = nullptr);
};

// A vertical column whose children are as wide as it is (unless they keep to their own width)
// and never wider.
class TobrinColumn : public QWidget {
public:
    explicit TobrinColumn(double spacing, QWidget* parent = nullptr);

    // Makes the column show `views`, in order: views already in place stay where they are,
    // views not listed leave the column (the caller keeps or deletes them), the others are
    // inserted or moved. The same list again changes nothing.
    void replaceArrangedSubviews(const std::vector<QWidget*>& views);
    std::vector<QWidget*> arrangedSubviews() const;

private:
    QVBoxLayout* layout_;
};

// The round icon button of the composer and the photo cards.
class TobrinRoundButton : public QAbstractButton {
public:
    struct Glyph {
        enum class Kind { symbol, stop };
        Kind kind = Kind::symbol;
        std::string name;
        static Glyph symbol(std::string name) { return {Kind::symbol, std::move(name)}; }
        static Glyph stop() { return {Kind::stop, {}}; }
        bool operator==(const Glyph& other) const {
            return kind == other.kind && (kind == Kind::stop || name == other.name);
        }
    };

    TobrinRoundButton(Glyph glyph, std::string label, DynamicColor fill, DynamicColor glyphColor, double side,
                      QWidget* parent = nullptr);
    ~TobrinRoundButton() override;

    const DynamicColor& fill() const { return fill_; }
    void setFill(DynamicColor fill);
    const DynamicColor& glyphColor() const { return glyphColor_; }
    void setGlyphColor(DynamicColor color);
    // No border also means no hover, press or active look.
    const std::optional<DynamicColor>& border() const { return border_; }
    void setBorder(std::optional<DynamicColor> border);
    bool isActive() const { return isActive_; }
    void setActive(bool active);
    bool dimsWhenDisabled() const { return dimsWhenDisabled_; }
    void setDimsWhenDisabled(bool dims);
    double side() const { return side_; }
    const Glyph& glyph() const { return glyph_; }
    const std::string& label() const { return label_; }
    bool isHovering() const { return hovering_; }
    void configure(Glyph glyph, std::string label);

    // What the button draws in its appearance now.
    QColor backgroundColor() const;
    std::optional<QColor> borderColor() const;
    double borderWidth() const { return border_ ? 1 : 0; }
    double alphaValue() const;
    const std::optional<Image>& image() const { return image_; }
    int imageBuilds() const { return imageBuilds_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void refresh();

    DynamicColor fill_;
    DynamicColor glyphColor_;
    std::optional<DynamicColor> border_;
    bool isActive_ = false;
    bool dimsWhenDisabled_ = true;
    double side_;
    Glyph glyph_;
    std::string label_;
    bool hovering_ = false;
    std::optional<Image> image_;
    int imageBuilds_ = 0;
    HoverTracker hover_;
};

// The composer's capsule button with a symbol and a title.
// What the capsule buttons share: the width of their symbol and title side by side, and drawing
// them in a capsule (`border` none draws none), centred, in the small medium font.
struct TobrinPill {
    static double contentWidth(const std::string& title, const std::optional<Image>& image);
    static void paint(QAbstractButton& button, double opacity, const QColor& fill,
                      const std::optional<QColor>& border, const std::optional<Image>& image,
                      const QColor& symbolInk, const QColor& titleInk, const std::string& title);
    // Keeps the cursor and the look in step with the enabled state and the appearance.
    static void follow(QAbstractButton& button, QEvent* event);
};

class TobrinPillButton : public QAbstractButton {
public:
    TobrinPillButton(const std::string& title, const std::string& symbol, QWidget* parent = nullptr);
    ~TobrinPillButton() override;

    void setTitle(const std::string& title);
    const std::string& title() const { return title_; }
    double buttonHeight() const { return height_; }
    bool isHovering() const { return hovering_; }

    QColor backgroundColor() const;
    QColor borderColor() const;
    double alphaValue() const { return isEnabled() ? 1.0 : 0.45; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    double naturalWidth() const;

    double height_ = 32;
    bool hovering_ = false;
    std::string title_;
    std::optional<Image> image_;
    HoverTracker hover_;
};

// The chip of the composer's tray, the pills and the message attachments; its content is fixed
// when it is made.
class TobrinChipView : public QWidget {
public:
    enum class Tone { neutral, accent, danger };
    enum class Leading { none, spinner, image, picture, symbol };

    struct Content {
        std::string title;
        std::optional<AssistantEntityImage> entityImage;
        std::optional<Image> image;
        std::optional<std::string> symbol;
        Tone tone = Tone::neutral;
        bool loading = false;
        std::optional<std::string> removeLabel;
    };

    // The first leading view that applies: the spinner while loading, then an image, an
    // entity's picture, a symbol.
    static Leading leadingOf(const Content& content);
    static constexpr double chipHeight = 26;
    static constexpr double chipMaximumWidth = 240;

    TobrinChipView(Content content, std::function<void()> onRemove = {}, std::function<void()> onClick = {},
                   QWidget* parent = nullptr);
    ~TobrinChipView() override;

    const Content& content() const { return content_; }
    Leading leading() const { return leading_; }
    Label* label() const { return label_; }
    QAbstractButton* removeButton() const { return remove_; }
    SurfaceView* surface() const { return surface_; }
    SpinnerView* spinner() const { return spinner_; }
    RemoteImageView* picture() const { return picture_; }
    void removeTapped();

    QSize sizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void applyTone();
    void addLeading(QHBoxLayout* stack);
    void addRemoveButton(QWidget* row, QHBoxLayout* stack);
    void setUpAccessibility();

    Content content_;
    Leading leading_;
    std::function<void()> onRemove_;
    std::function<void()> onClick_;
    SurfaceView* surface_;
    Label* label_;
    QAbstractButton* remove_ = nullptr;
    SpinnerView* spinner_ = nullptr;
    RemoteImageView* picture_ = nullptr;
};

class TobrinMenuItem;

// The base of the assistant's clickable cards and tiles: a single click inside runs `onClick`,
// and `menuItems` gives the context menu.
class TobrinClickableView : public QWidget {
public:
    explicit TobrinClickableView(QWidget* parent = nullptr);

    virtual const std::function<void()>& onClick() const { return onClick_; }
    virtual void setOnClick(std::function<void()> onClick);
    virtual const std::function<std::vector<TobrinMenuItem*>()>& menuItems() const { return menuItems_; }
    virtual void setMenuItems(std::function<std::vector<TobrinMenuItem*>()> items);

    // The accessibility press: runs the click when there is one and tells whether there was.
    bool accessibilityPress();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> onClick_;
    std::function<std::vector<TobrinMenuItem*>()> menuItems_;
    bool secondClick_ = false;
};

// A menu item that runs its closure.
class TobrinMenuItem : public QAction {
public:
    TobrinMenuItem(const std::string& title, const std::string& symbol, std::function<void()> run,
                   QObject* parent = nullptr);
    void fire();

private:
    std::function<void()> run_;
};

// The message text: read-only rich text that is measured to its width. It opens no link
// itself: a clicked web or mail link (or a relative one, which the host resolves on the
// service's web host) goes to the subscribers of `onOpenLink`, every other link is dropped, and
// without a subscriber a click does nothing.
class TobrinTextView : public ReadOnlyTextView {
public:
    explicit TobrinTextView(QWidget* parent = nullptr);

    Event<const QUrl&> onOpenLink;

    // Shows the rendered markdown, written again in the view's appearance when it changes. Only
    // the blocks after those it keeps of the last rendering are written, a slice at a time, so a
    // long reply never holds the window for long.
    void setRendered(TobrinMarkdown::Rendered rendered);
    const std::optional<TobrinMarkdown::Rendered>& rendered() const { return rendered_; }
    // Whether every block of the rendering is in the document.
    bool isWritten() const { return !rendered_ || written_ == rendered_->blocks.size(); }
    // The characters written in one step at most.
    static constexpr qsizetype stepCharacters = 32768;
    // Whether a link may reach a handler at all.
    static bool isPassedOn(const QUrl& url);
    // A click on a link: the link as a URL (or its text parsed as one) to the subscribers.
    void openLink(const QUrl& url);

    double lastWidth() const { return lastWidth_; }
    // The view's width changed to `width`: the height is measured again only when it moved by
    // more than half a point since the last measure. Answers whether it was.
    bool noteWidth(double width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Reply text reaches the view only as rendered runs: the ways in that read HTML or markdown
    // (or guess between them) are closed.
    using QTextBrowser::setHtml;
    using QTextBrowser::setSource;
    using QTextEdit::setMarkdown;
    using QTextEdit::setText;

    void rewrite();
    // Drops the document's blocks from `kept` on.
    void keepBlocks(std::size_t kept);
    // Writes the next slice of blocks, and asks for the next step while some are left.
    void writeStep();

    double lastWidth_ = 0;
    std::optional<TobrinMarkdown::Rendered> rendered_;
    std::size_t written_ = 0; // blocks of `rendered_` in the document
    bool stepAsked_ = false;
};

// A label laid over an input that lets every mouse event through to the input beneath.
class TobrinPlaceholderField : public QWidget {
public:
    explicit TobrinPlaceholderField(QWidget* parent = nullptr);
    Label* label() const { return label_; }

private:
    Label* label_;
};

} // namespace korvane
