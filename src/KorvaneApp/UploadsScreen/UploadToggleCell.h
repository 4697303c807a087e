#pragma once

#include "KorvaneApp/UploadsScreen/UploadEntryCell.h"

namespace korvane {

// A row that shows or hides the rows under it, with its disclosure arrow.
class UploadToggleCell final : public UploadEntryCell {
public:
    UploadToggleCell() { setObjectName("upload-toggle"); }
    void configure(const UploadEntries::Entry& entry) override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    UploadEntries::Toggle toggle_;
};

} // namespace korvane
