#pragma once

#include "Concurrency/Event.h"
#include "KorvaneApp/JourneysScreen/JourneyControls.h"
#include "KorvaneAppCore/journeys/JourneyCreations.h"
#include "KorvaneAppCore/journeys/JourneyMediaItem.h"

#include <QAbstractButton>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QVBoxLayout;

namespace korvane {

class Label;
class PillButton;
class SurfaceView;

// What a press in the creations section asks the page to do.
struct JourneyCreationAction {
    enum class Kind { addVideo, useAsCover, openVideo, openStory };
    Kind kind = Kind::openStory;
    std::optional<JourneyVideoItem> video;
    std::optional<JourneyGeneratedPicture> picture;

    static JourneyCreationAction addVideo(JourneyVideoItem v) { return {Kind::addVideo, std::move(v), {}}; }
    static JourneyCreationAction useAsCover(JourneyGeneratedPicture p) {
        return {Kind::useAsCover, {}, std::move(p)};
    }
    static JourneyCreationAction openVideo(JourneyVideoItem v) { return {Kind::openVideo, std::move(v), {}}; }
    static JourneyCreationAction openStory() { return {Kind::openStory, {}, {}}; }
    bool operator==(const JourneyCreationAction&) const = default;
};

// The small rounded button of the creation cards.
class JourneyCapsuleButton : public QAbstractButton {
public:
    enum class Tone { accent, neutral };
    JourneyCapsuleButton(const std::string& title, Tone tone, QWidget* parent = nullptr);
    Tone tone() const { return tone_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Tone tone_;
    bool hovering_ = false;
};

// One card of the section: a picture, a title, a subtitle and an accessory under them.
class JourneyCreationCardView : public JourneyPressableView {
public:
    explicit JourneyCreationCardView(QWidget* parent = nullptr);
    SurfaceView* surface() const { return surface_; }
    Label* titleLabel() const { return title_; }
    Label* subtitleLabel() const { return subtitle_; }
    QWidget* accessory() const { return accessory_; }
    void fill(QWidget* image, const std::string& title, const std::string& subtitle, QWidget* accessory);

protected:
    void updateAppearance() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    SurfaceView* surface_;
    Label* title_ = nullptr;
    Label* subtitle_ = nullptr;
    QWidget* accessory_ = nullptr;
};

// The texts a film card shows: its title (trimmed; "Film from Tobrin" when empty), the accessory's
// state and what it says to assistive technology.
struct JourneyFilmCardTexts {
    std::string title;
    enum class Accessory { included, adding, add };
    Accessory accessory = Accessory::add;
    std::string accessibility;
};
JourneyFilmCardTexts journeyFilmCardTexts(const JourneyVideoItem& film, bool included, bool adding);

// The "Creations" section of a journey's page: the assistant's films, generated covers and the
// story as cards in rows of three, and the "Create Video" button with the reason it is blocked.
// Every press goes to the page; the cards are rebuilt only when what they show changed.
class JourneyCreationsView : public QWidget {
public:
    explicit JourneyCreationsView(QWidget* parent = nullptr);

    Event<const JourneyCreationAction&> onAction;
    Event<> onCreateVideo;

    void configure(const JourneyCreations& creations, const std::set<std::int64_t>& included,
                   const std::set<std::int64_t>& adding, std::optional<std::int64_t> coverInFlight);

    PillButton* createVideo() const { return createVideo_; }
    Label* blockedLabel() const { return blockedLabel_; }
    const std::vector<JourneyCreationCardView*>& cards() const { return cards_; }

private:
    struct Shown {
        JourneyCreations creations;
        std::set<std::int64_t> included;
        std::set<std::int64_t> adding;
        std::optional<std::int64_t> coverInFlight;
        bool operator==(const Shown&) const = default;
    };
    void send(const JourneyCreationAction& action);
    JourneyCreationCardView* filmCard(const JourneyVideoItem& film, bool included, bool adding);
    JourneyCreationCardView* pictureCard(const JourneyGeneratedPicture& picture, bool cover, bool setting);
    JourneyCreationCardView* storyCard();

    PillButton* createVideo_;
    Label* blockedLabel_;
    QWidget* rows_;
    QVBoxLayout* rowsLayout_;
    std::vector<JourneyCreationCardView*> cards_;
    std::optional<Shown> shown_;
};

} // namespace korvane
