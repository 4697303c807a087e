#pragma once

#include "UI/DynamicColor.h"
#include "UI/Font.h"
#include "UI/Image.h"

#include <QAbstractButton>
#include <optional>
#include <string>

namespace korvane {

// The borderless button of the library's bars: a title and a symbol (before or after it, or
// alone), tinted, with a faint press highlight. Its accessible name is the title unless told.
class LibraryBarButton : public QAbstractButton {
public:
    enum class ImagePlace { leading, trailing };

    explicit LibraryBarButton(QWidget* parent = nullptr);

    void setTitle(const std::string& title);
    const std::string& title() const { return title_; }
    void setTitleFont(const Font& font);
    void setTitleColor(const DynamicColor& color);
    // None: no image.
    void setImage(std::optional<Image> image, ImagePlace place = ImagePlace::leading);
    const std::optional<Image>& image() const { return image_; }
    void setTint(const DynamicColor& tint);
    // A fixed width, 0: as wide as the content.
    void setFixedContentWidth(int width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string title_;
    Font font_;
    DynamicColor titleColor_;
    DynamicColor tint_;
    std::optional<Image> image_;
    ImagePlace place_ = ImagePlace::leading;
    int fixedWidth_ = 0;
};

} // namespace korvane
