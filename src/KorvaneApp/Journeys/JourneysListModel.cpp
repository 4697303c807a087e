/*
 * Keeps the paged, searchable list of journeys and derives from it what the page renders. An
 * InfiniteQuery loads the pages; state and journeys compute their answers from it on each call and
 * store nothing. The keyword lives twice: keyword_ is the observable value the page reads, and the
 * shared box is what the fetch closure reads. search and reset must set both before they restart
 * the query.
 */
#include "KorvaneApp/Journeys/JourneysListModel.h"

#include "KorvaneApp/Journeys/JourneyClient.h"
#include "KorvaneHome/text/WhiteSpace.h"
#include "Text/Text.h"

#include <algorithm>
#include <set>

namespace korvane {

JourneysListModel::JourneysListModel(QueryPolicy policy, Fetch fetch, Clock& clock) {
    // The loader holds the box, not the model: each request reads the keyword in force when it
    // starts.
    query_ = InfiniteQuery<JourneySummary>::make(
        policy, "Couldn't load your journeys",
        [box = searching_, fetch = std::move(fetch)](std::int64_t page) { return fetch(page, box->value); },
        clock);
}

std::shared_ptr<JourneysListModel> JourneysListModel::make(std::shared_ptr<JourneyClient> client,
                                                           Clock& clock) {
    QueryPolicy policy;
    policy.staleAfter = std::chrono::seconds(30);
    policy.retries = 1;
    policy.retryDelay = std::chrono::seconds(1);
    return std::make_shared<JourneysListModel>(
        policy,
        [client = std::move(client)](std::int64_t page, std::string keyword) {
            // The page size is fixed here.
            return client->journeys(page, 24, std::move(keyword));
        },
        clock);
}

std::vector<JourneySummary> JourneysListModel::journeys() const {
    std::vector<JourneySummary> unique;
    std::set<std::int64_t> seen;
    for (auto& journey : query_->items()) {
        // A journey can turn up in two pages when the list shifts between requests, so repeats are
        // dropped by identifier.
        if (seen.insert(journey.id).second) {
            unique.push_back(std::move(journey));
        }
    }
    return unique;
}

JourneysListState JourneysListModel::state(const Text::Locale& locale) const {
    JourneysListState state;
    const auto& pages = query_->pages();
    auto list = journeys();
    if (pages && !pages->empty()) {
        // The service's total stands only where it can be true: a list loaded to its end, or
        // with nothing in it, holds exactly the journeys shown; one with pages to come holds at
        // least those.
        const auto shown = static_cast<std::int64_t>(list.size());
        const std::int64_t total = pages->front().totalCount;
        const bool complete = list.empty() || !pages->back().hasNextPage;
        // With 24 shown, more pages to come and a total of 57 the text says 57; if the total says
        // 20, it says 24. Once the last page is loaded, the number shown wins over any total.
        state.subtitle = journeysCountText(complete ? shown : std::max(total, shown), locale);
    }
    const QueryStatus status = query_->status();
    // An error replaces the content only while no pages exist. A failed reload keeps the journeys
    // already loaded on screen.
    if (status == QueryStatus::error && !pages) {
        state.content = JourneysListState::Failed{query_->errorMessage().value_or("")};
        return state;
    }
    if (status == QueryStatus::pending || !pages) {
        state.content = JourneysListState::Loading{};
        return state;
    }
    if (list.empty()) {
        // Tells a search without matches from an account without journeys.
        state.content = JourneysListState::Empty{!keyword().empty()};
        return state;
    }
    state.content = JourneysListState::Grid{std::move(list)};
    if (query_->isFetchingNextPage()) {
        // A footer is set only under a grid; the earlier returns leave it empty.
        state.footer = JourneysListState::Footer::loadingMore;
    } else if (query_->isFetchNextPageError()) {
        state.footer = JourneysListState::Footer::loadMoreFailed;
    }
    return state;
}

void JourneysListModel::search(std::string_view text) {
    std::string trimmed(trimWhiteSpaceAndNewlines(text));
    if (trimmed == keyword_.get()) {
        return;
    }
    // The box must hold the new keyword before refetch, because the request reads it when it
    // starts. The query is reset in between so that pages of the old keyword do not mix with the
    // new ones.
    searching_->value = trimmed;
    keyword_.set(std::move(trimmed));
    query_->reset();
    (void)query_->refetch();
}

void JourneysListModel::reset() {
    searching_->value.clear();
    keyword_.set({});
    query_->reset();
    // Off screen the query is left empty, without a request for a list nobody is looking at.
    if (active) {
        (void)query_->refetch();
    }
}

void JourneysListModel::loadMoreIfNeeded(std::optional<std::int64_t> index, std::int64_t threshold) {
    if (!index) {
        return;
    }
    const auto& pages = query_->pages();
    if (!pages || pages->empty() || !pages->back().hasNextPage) {
        return;
    }
    // After a failed page, scrolling does not ask again; otherwise each row that appears near the
    // end could repeat the failing request.
    if (query_->isFetching() || query_->isFetchNextPageError()) {
        return;
    }
    // Counts journeys without repeats, so that the count matches the row indexes of the grid.
    const auto count = static_cast<std::int64_t>(journeys().size());
    // With 24 rows and a threshold of 6, loading starts from index 18. A threshold below 1 counts
    // as 1, which waits for the last row, 23.
    if (*index >= count - std::max<std::int64_t>(threshold, 1)) {
        (void)query_->fetchNextPage();
    }
}

} // namespace korvane
