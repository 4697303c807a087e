#pragma once

#include "Concurrency/Async.h"
#include "KorvaneCore/assistant/AlbumEntity.h"
#include "KorvaneCore/assistant/AssistantContextRefData.h"
#include "KorvaneCore/assistant/AssistantEntityImage.h"
#include "KorvaneCore/assistant/PhotoEntity.h"
#include "Observation/Observable.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class NetworkService;

// The text of an interface-text key, the key itself when the table has none (the assistant's
// text table's `text`).
using TobrinTextLookup = std::function<std::string(std::string_view key)>;

// One prompt the assistant's home offers.
struct TobrinSuggestion {
    std::string id;
    std::string title;
    std::string subtitle;
    std::string prompt;
    std::optional<AssistantContextRefData> ref;
    std::optional<AssistantEntityImage> picture;
    std::string symbol; // shown when there is no picture

    // Always four: the user's own journey story, latest photo and best frames where they apply,
    // then the general prompts in their order.
    static std::vector<TobrinSuggestion> suggestions(const std::vector<PhotoEntity>& photos,
                                                     const std::vector<AlbumEntity>& journeys,
                                                     const TobrinTextLookup& text);

    bool operator==(const TobrinSuggestion&) const = default;
};

// The home's newest photos and the user's journeys, loaded from the service (never from the
// response cache). A failed query keeps what the model held. One per account. GUI thread only.
class TobrinHomeModel {
public:
    static constexpr int photoCount = 16;
    static constexpr int journeyCount = 6;

    TobrinHomeModel() = default;
    TobrinHomeModel(const TobrinHomeModel&) = delete;
    TobrinHomeModel& operator=(const TobrinHomeModel&) = delete;

    // Observed.
    const std::vector<PhotoEntity>& photos() const { return photos_.get(); }
    const std::vector<AlbumEntity>& journeys() const { return journeys_.get(); }
    bool hasLoaded() const { return hasLoaded_.get(); }

    // The photos, then the journeys, one query after the other; never throws. The caller keeps
    // the model alive until it returns.
    Async<void> load(std::shared_ptr<NetworkService> network);

private:
    Observable<std::vector<PhotoEntity>> photos_;
    Observable<std::vector<AlbumEntity>> journeys_;
    Observable<bool> hasLoaded_{false};
};

} // namespace korvane
