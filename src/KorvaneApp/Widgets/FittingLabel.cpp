/*
 * Feeds the width that a resize gives the label back in as its preferred wrapping width, so the
 * text wraps to the space it has.
 */
#include "KorvaneApp/Widgets/FittingLabel.h"

#include <QResizeEvent>
#include <QThread>
#include <cmath>

namespace korvane {

FittingLabel::FittingLabel(const std::string& text, QWidget* parent)
    : Label(text, parent) {
    setLineBreakMode(LineBreakMode::byWordWrapping);
    setMaximumNumberOfLines(0);
}

bool FittingLabel::needsRefit(double boundsWidth, double preferredWidth) {
    // Against a preferred width of 200, 200.4 passes as unchanged and 201 asks for a refit; a
    // width of 0 never does.
    return boundsWidth > 0 && std::abs(boundsWidth - preferredWidth) > 0.5;
}

void FittingLabel::resizeEvent(QResizeEvent* event) {
    Q_ASSERT(QThread::currentThread() == thread());
    Label::resizeEvent(event);
    if (needsRefit(width(), preferredMaxLayoutWidth())) {
        setPreferredMaxLayoutWidth(width());
    }
}

FittingLabel* makeWrappingLabel(const std::string& text, const Font& font, const DynamicColor& color,
                                QWidget* parent) {
    auto* label = new FittingLabel(text, parent);
    label->setFont(font);
    label->setTextColor(color);
    label->setHorizontalCompressionResistance(250);
    return label;
}

} // namespace korvane
