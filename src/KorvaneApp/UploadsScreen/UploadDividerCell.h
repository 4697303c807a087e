#pragma once

#include "KorvaneApp/UploadsScreen/UploadEntryCell.h"

namespace korvane {

// The line between groups of the list.
class UploadDividerCell final : public UploadEntryCell {
public:
    UploadDividerCell();
    void configure(const UploadEntries::Entry&) override { ++configurations_; }

protected:
    void paintEvent(QPaintEvent*) override;
};

} // namespace korvane
