#pragma once

#include "KorvaneApp/UploadsScreen/UploadEntryCell.h"

#include <string>

namespace korvane {

// The heading over the rows that need attention.
class UploadHeadingCell final : public UploadEntryCell {
public:
    UploadHeadingCell();
    void configure(const UploadEntries::Entry& entry) override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::string title_;
};

} // namespace korvane
