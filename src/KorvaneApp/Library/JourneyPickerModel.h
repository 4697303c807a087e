#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/ContinuousClock.h"
#include "KorvaneApp/Runtime/QueryPolicy.h"
#include "KorvaneApp/Runtime/SingleQuery.h"
#include "Observation/Observable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class NetworkService;

// A journey the selected photos can be added to.
struct JourneyChoice {
    std::int64_t id = 0;
    std::string name;
    std::int64_t imageCount = 0;
    std::optional<std::string> coverURL;
    std::optional<std::string> coverBlurhash;
    std::int64_t coverRotation = 0;
    bool isSecret = false;
    bool operator==(const JourneyChoice&) const = default;
};

struct JourneyAddResult {
    std::string journeyName;
    std::int64_t requested = 0;
    std::int64_t failed = 0;
    bool operator==(const JourneyAddResult&) const = default;
};

// The sheet that adds the library's selected photos to one of the user's journeys. Main thread.
class JourneyPickerModel {
public:
    using LoadChoices = std::function<Async<std::vector<JourneyChoice>>(std::string keyword)>;
    // Answers the identifiers the service refused.
    using AddImages = std::function<Async<std::vector<std::int64_t>>(std::int64_t journeyId,
                                                                     std::vector<std::int64_t> photoIds)>;

    JourneyPickerModel(QueryPolicy policy, LoadChoices loadChoices, AddImages addImages,
                       Clock& clock = ContinuousClock::shared());
    // The library screen's picker: stale after 30 s, one retry a second later, over the service.
    static std::shared_ptr<JourneyPickerModel> make(std::shared_ptr<NetworkService> network,
                                                    Clock& clock = ContinuousClock::shared());

    const std::shared_ptr<SingleQuery<std::vector<JourneyChoice>>>& query() const { return query_; }
    const std::string& keyword() const { return keyword_.get(); }
    void setKeyword(std::string keyword) { keyword_.set(std::move(keyword)); }
    bool adding() const { return adding_.get(); }
    const std::optional<std::string>& addError() const { return addError_.get(); }
    void setAddError(std::optional<std::string> error) { addError_.set(std::move(error)); }

    void search(std::string_view text);
    // None when an add runs already, the list is empty or the add failed (see addError).
    Async<std::optional<JourneyAddResult>> add(std::vector<std::int64_t> photoIds, JourneyChoice choice);

private:
    struct KeywordBox {
        std::string keyword;
    };
    // Made before the query, whose loader holds it.
    std::shared_ptr<KeywordBox> box_ = std::make_shared<KeywordBox>();
    std::shared_ptr<SingleQuery<std::vector<JourneyChoice>>> query_;
    Observable<std::string> keyword_;
    Observable<bool> adding_{false};
    Observable<std::optional<std::string>> addError_;
    AddImages addImages_;
};

// The first 100 of the user's journeys matching the keyword (all for an empty one).
Async<std::vector<JourneyChoice>> loadJourneyChoices(std::shared_ptr<NetworkService> network,
                                                     std::string keyword);
// Adds the photos with one mutation and answers the identifiers the service refused.
Async<std::vector<std::int64_t>> addImagesToJourney(std::shared_ptr<NetworkService> network,
                                                    std::int64_t journeyId,
                                                    std::vector<std::int64_t> photoIds);

} // namespace korvane
