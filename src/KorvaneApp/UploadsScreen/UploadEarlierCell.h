#pragma once

#include "Concurrency/Event.h"
#include "KorvaneApp/UploadsScreen/UploadEntryCell.h"

#include <functional>
#include <optional>

namespace korvane {

class PillButton;

// An earlier upload: its source, title, time and summary, its outcome, its upload-again button
// and its disclosure arrow.
class UploadEarlierCell final : public UploadEntryCell {
public:
    UploadEarlierCell();
    Event<const UploadEntries::EarlierEntry&> onAgain;

    void configure(const UploadEntries::Entry& entry) override;

protected:
    void compactChanged() override { place(); }
    void resizeEvent(QResizeEvent*) override { place(); }
    void paintEvent(QPaintEvent*) override;

private:
    void place();
    std::optional<UploadEntries::EarlierEntry> entry_;
    PillButton* again_;
};

} // namespace korvane
