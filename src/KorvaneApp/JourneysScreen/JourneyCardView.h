#pragma once

#include "KorvaneApp/Journeys/JourneySummary.h"
#include "KorvaneApp/JourneysScreen/JourneyControls.h"

#include <string>

namespace korvane {

class ImageView;
class Label;
class RemoteImageView;

// One journey of the list: a 4:3 cover with rounded corners, a lock on secret journeys, and the
// name, the dates and places, and the counts (or "Collecting") under it.
class JourneyCardView : public JourneyPressableView {
public:
    explicit JourneyCardView(QWidget* parent = nullptr);

    void configure(const JourneySummary& journey);

    RemoteImageView* cover() const { return cover_; }
    ImageView* placeholder() const { return placeholder_; }
    QWidget* lock() const { return lock_; }
    Label* nameLabel() const { return name_; }
    Label* metaLabel() const { return meta_; }
    Label* countLabel() const { return count_; }
    Label* collectingLabel() const { return collecting_; }
    double alphaValue() const { return pressed() ? 0.8 : 1.0; }
    const std::string& accessibilityText() const { return accessibility_; }

protected:
    void updateAppearance() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    RemoteImageView* cover_;
    ImageView* placeholder_;
    QWidget* lock_;
    Label* name_;
    void layoutContent();

    Label* meta_;
    Label* collecting_;
    Label* count_;
    std::string accessibility_;
};

} // namespace korvane
