#pragma once

// What the island's suites share: the pill placement of a plain 1440 × 900 display (no panel at
// its top, so the pill is at its resting size) and the pictures kept for a look.
#include "KorvaneApp/Surfaces/UploadIslandGeometry.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <string>

namespace korvane::islandtest {

inline UploadIslandGeometry pill() {
    UploadIslandGeometry::Screen screen;
    screen.frame = QRectF(0, 0, 1440, 900);
    screen.visibleFrame = QRectF(0, 0, 1440, 900);
    screen.isMain = true;
    return *UploadIslandGeometry::resolve({screen});
}

// The island drawn over a panel-like backdrop, since its margin is transparent, saved as PNG.
inline bool saveIslandPicture(QWidget& view, const std::string& path) {
    QImage picture(view.size(), QImage::Format_ARGB32);
    picture.fill(QColor(90, 110, 140));
    QPainter painter(&picture);
    painter.drawPixmap(0, 0, view.grab());
    painter.end();
    return picture.save(QString::fromStdString(path));
}

} // namespace korvane::islandtest
