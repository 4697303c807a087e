#pragma once

#include "Concurrency/Event.h"
#include "KorvaneApp/UploadsScreen/UploadEntryCell.h"

#include <functional>
#include <optional>

namespace korvane {

class PillButton;

// A cause of a group of files that need attention: its title and count, and its action or note.
class UploadCauseCell final : public UploadEntryCell {
public:
    UploadCauseCell();
    Event<const UploadPresenter::AttentionGroup&> onAction;
    void configure(const UploadEntries::Entry& entry) override;

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    void paintEvent(QPaintEvent*) override;

private:
    void place();
    std::optional<UploadPresenter::AttentionGroup> group_;
    PillButton* button_;
};

} // namespace korvane
