#include "KorvaneApp/JourneysScreen/JourneyGridView.h"

#include <QResizeEvent>

namespace korvane {

JourneyGridCell::JourneyGridCell(QWidget* tile, int rowGap, QWidget* parent)
    : QWidget(parent)
    , tile_(tile)
    , rowGap_(rowGap) {
    tile_->setParent(this);
    tile_->show();
}

void JourneyGridCell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The grid's row is the tile and the gap under it.
    tile_->setGeometry(0, 0, width(), std::max(1, height() - rowGap_));
}

} // namespace korvane
