#pragma once

#include "UI/DynamicColor.h"
#include "UI/Font.h"

#include <QToolButton>
#include <string>

namespace korvane {

// A toolbar button showing a symbol of the catalog, alone or before its title, drawn in a tint
// that follows the appearance of the window it stands in. A name the catalog lacks shows no
// image.
class ToolbarSymbolButton : public QToolButton {
public:
    ToolbarSymbolButton(std::string symbol, double pointSize, FontWeight weight, DynamicColor tint,
                        QWidget* parent = nullptr);

    const std::string& symbol() const { return symbol_; }
    // Whether the catalog drew the symbol.
    bool hasSymbol() const { return !icon().isNull(); }
    // The tint the icon is drawn in now.
    QColor resolvedTint() const { return tint_.resolve(this); }

protected:
    bool event(QEvent* event) override;

private:
    void renderIcon();

    std::string symbol_;
    double pointSize_;
    FontWeight weight_;
    DynamicColor tint_;
};

} // namespace korvane
