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
    // The bordered symbol button of a screen's window toolbar (add, inspector, drop pin): the
    // symbol alone at 15 points in the secondary label colour, named `label` for the keyboard's
    // report and assistive technology, with its tip.
    static ToolbarSymbolButton* bordered(const char* symbol, const QString& label, const QString& tip);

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
