#pragma once

#include "KorvaneApp/UploadsScreen/UploadEntryCell.h"
#include "UI/Font.h"

#include <string>

namespace korvane {

// A line of text in the list: a note, the empty list's sentence or a day's title.
class UploadTextCell final : public UploadEntryCell {
public:
    UploadTextCell();
    void configure(const UploadEntries::Entry& entry) override;
    const std::string& text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void set(const std::string& text, const Font& font, Qt::Alignment alignment, double leading, bool bottom);
    std::string text_;
    Font font_;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    double leading_ = 10;
    bool bottom_ = false;
};

} // namespace korvane
