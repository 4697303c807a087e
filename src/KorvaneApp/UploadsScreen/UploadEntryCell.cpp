/*
 * Keeps the selection and compact flags shared by the list's cells, repainting on a real change;
 * compactChanged() runs first, so subclasses move their children before painting.
 */
#include "KorvaneApp/UploadsScreen/UploadEntryCell.h"

namespace korvane {

UploadEntryCell::UploadEntryCell(QWidget* parent)
    : QWidget(parent) {}

void UploadEntryCell::setSelected(bool selected) {
    if (selected_ == selected) {
        return;
    }
    selected_ = selected;
    update();
}

bool UploadEntryCell::setCompact(bool compact) {
    if (compact_ == compact) {
        return false;
    }
    compact_ = compact;
    compactChanged();
    update();
    return true;
}

} // namespace korvane
