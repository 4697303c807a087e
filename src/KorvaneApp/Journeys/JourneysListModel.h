#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/ContinuousClock.h"
#include "KorvaneApp/Journeys/JourneySummary.h"
#include "KorvaneApp/Runtime/InfiniteQuery.h"
#include "KorvaneApp/Runtime/QueryPolicy.h"
#include "Observation/Observable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace korvane {

class JourneyClient;

// What the journeys list page renders.
struct JourneysListState {
    struct Failed {
        std::string message;
        bool operator==(const Failed&) const = default;
    };
    struct Empty {
        bool searching = false;
        bool operator==(const Empty&) const = default;
    };
    struct Grid {
        std::vector<JourneySummary> journeys;
        bool operator==(const Grid&) const = default;
    };
    struct Loading {
        bool operator==(const Loading&) const = default;
    };
    using Content = std::variant<Failed, Empty, Grid, Loading>;
    enum class Footer { loadingMore, loadMoreFailed };

    std::optional<std::string> subtitle;
    Content content = Loading{};
    std::optional<Footer> footer;

    bool operator==(const JourneysListState&) const = default;
};

// The list of the user's journeys, 24 a page, narrowed by a keyword. Main thread.
class JourneysListModel {
public:
    using Fetch = std::function<Async<PageResult<JourneySummary>>(std::int64_t page, std::string keyword)>;

    explicit JourneysListModel(QueryPolicy policy, Fetch fetch, Clock& clock = ContinuousClock::shared());
    // The runtime's list: stale after 30 s, one retry a second later, pages from the client.
    static std::shared_ptr<JourneysListModel> make(std::shared_ptr<JourneyClient> client,
                                                   Clock& clock = ContinuousClock::shared());

    const std::shared_ptr<InfiniteQuery<JourneySummary>>& query() const { return query_; }
    const std::string& keyword() const { return keyword_.get(); }
    bool active = false;

    // Every loaded journey once, in page order; the first occurrence keeps its place.
    std::vector<JourneySummary> journeys() const;
    JourneysListState state(const Text::Locale& locale) const;

    // Applies a keyword from the search field; the same keyword (trimmed) sends nothing.
    void search(std::string_view text);
    // Forgets the keyword and the pages (the account changed); reloads at once only on screen.
    void reset();
    void loadMoreIfNeeded(std::optional<std::int64_t> index, std::int64_t threshold);

private:
    struct KeywordBox {
        std::string value;
    };
    Observable<std::string> keyword_;
    std::shared_ptr<KeywordBox> searching_ = std::make_shared<KeywordBox>();
    std::shared_ptr<InfiniteQuery<JourneySummary>> query_;
};

} // namespace korvane
