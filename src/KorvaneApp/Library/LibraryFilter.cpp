/*
 * Holds what narrows the grid, reduces it to the arguments a request carries, and prepares the
 * choices a user can pick from. arguments() does all the normalising and filterInput() only copies
 * its result into the request's type, so two filters that compare equal there also ask for the
 * same photos. loadFilterOptions fetches two answers side by side and passes their lists through
 * mergeOptions; chipSummary later turns chosen values back into titles with the help of those
 * options.
 */
#include "KorvaneApp/Library/LibraryFilter.h"

#include "Concurrency/CancellationError.h"
#include "Concurrency/TaskGroup.h"
#include "KorvaneApp/Library/PhotoSummary.h"
#include "KorvaneApp/SignIn/UploadErrorText.h"
#include "KorvaneClients/service/NetworkService.h"
#include "KorvaneGraphQL/operations/queries/MyEquipmentQuery.h"
#include "KorvaneGraphQL/operations/queries/PlacesQuery.h"
#include "KorvaneGraphQL/schema/inputs/ImageFilter.h"
#include "KorvaneHome/text/WhiteSpace.h"
#include "Text/Collator.h"
#include "Text/Locale.h"
#include "Text/Text.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>

namespace korvane {

namespace {

// Indexed by Kind's numeric value both ways, so the order must follow the enum.
constexpr std::array<std::string_view, 5> kindRawValues{"camera", "lens", "rating", "place", "archived"};

std::string trimmedSearch(const std::string& search) {
    return std::string(trimWhiteSpaceAndNewlines(search));
}

// An empty set becomes no argument instead of an empty list. A set iterates in sorted order, so
// the order of choosing does not affect whether two argument lists are equal.
std::optional<std::vector<std::string>> listOf(const std::set<std::string>& values) {
    if (values.empty()) {
        return std::nullopt;
    }
    return std::vector<std::string>(values.begin(), values.end());
}

} // namespace

std::string_view LibraryFilter::rawValue(Kind kind) noexcept {
    return kindRawValues[static_cast<std::size_t>(kind)];
}

std::optional<LibraryFilter::Kind> LibraryFilter::kindFromRawValue(std::string_view text) noexcept {
    for (std::size_t i = 0; i < kindRawValues.size(); ++i) {
        if (kindRawValues[i] == text) {
            return static_cast<Kind>(i);
        }
    }
    return std::nullopt;
}

void LibraryFilter::clear(Kind kind) {
    switch (kind) {
    case Kind::camera:
        cameras.clear();
        break;
    case Kind::lens:
        lenses.clear();
        break;
    case Kind::rating:
        minimumStars.reset();
        break;
    case Kind::place:
        places.clear();
        break;
    case Kind::archived:
        archived = false;
        break;
    }
}

// True exactly when arguments() has at least one field, so a condition added to one must be added
// to the other. The length counts graphemes after trimming: a letter with a combining accent is
// one character, and spaces around the text do not count.
bool LibraryFilter::isActive() const {
    return !cameras.empty() || !lenses.empty() || !places.empty() || minimumStars || archived ||
           Text::graphemeCount(trimmedSearch(search)) > 1;
}

LibraryFilter::Arguments LibraryFilter::arguments() const {
    Arguments out;
    out.cameraModel = listOf(cameras);
    out.lensModel = listOf(lenses);
    if (minimumStars) {
        std::vector<std::int64_t> rates;
        // The request takes a list of ratings, not a lower bound, so a minimum of 3 is sent as 3,
        // 4, 5. The clamp keeps the list from being empty: 9 becomes just 5, and 0 becomes 1 to 5.
        for (std::int64_t stars = std::clamp<std::int64_t>(*minimumStars, 1, 5); stars <= 5; ++stars) {
            rates.push_back(stars);
        }
        out.rate = std::move(rates);
    }
    out.city = listOf(places);
    // Sent only when on; false is left out, not sent as false.
    if (archived) {
        out.archived = true;
    }
    // A single character would match nearly everything; it is not sent.
    if (std::string text = trimmedSearch(search); Text::graphemeCount(text) >= 2) {
        out.search = std::move(text);
    }
    return out;
}

std::optional<KorvaneAPI::ImageFilter> LibraryFilter::filterInput() const {
    const Arguments args = arguments();
    // With no field set there is no filter object at all, which lets the caller leave the variable
    // out.
    if (args == Arguments{}) {
        return std::nullopt;
    }
    KorvaneAPI::ImageFilter filter;
    if (args.cameraModel) {
        filter.cameraModel = *args.cameraModel;
    }
    if (args.lensModel) {
        filter.lensModel = *args.lensModel;
    }
    if (args.rate) {
        std::vector<std::int32_t> rates;
        for (std::int64_t rate : *args.rate) {
            rates.push_back(static_cast<std::int32_t>(rate)); // 1 to 5
        }
        filter.rate = std::move(rates);
    }
    if (args.city) {
        filter.city = *args.city;
    }
    if (args.archived) {
        filter.archived = *args.archived;
    }
    if (args.search) {
        filter.search = *args.search;
    }
    return filter;
}

std::vector<LibraryFilterOptions::Option>
mergeOptions(const std::vector<LibraryFilterOptions::Option>& options) {
    using Option = LibraryFilterOptions::Option;
    std::vector<Option> merged;
    // Maps a value to its position in `merged`; an index stays right when the vector grows, where
    // a pointer would not.
    std::map<std::string, std::size_t> indexOf;
    for (const Option& option : options) {
        // Trimming serves only the blank test. The value itself is kept as it came, so "X1" and
        // "X1 " remain two options.
        if (Text::trimmingSpacesAndTabs(option.value).empty()) {
            continue;
        }
        const auto [found, fresh] = indexOf.try_emplace(option.value, merged.size());
        if (fresh) {
            merged.push_back(option);
        } else {
            Option& first = merged[found->second];
            // The first option keeps its title and only its count grows. A missing count adds as
            // 0, so 4 and none give 4, and two missing counts give 0 instead of none.
            first.count = first.count.value_or(0) + option.count.value_or(0);
        }
    }
    const Text::Collator order =
        Text::Collator::localizedStandard(Text::Locale::current().identifier().c_str());
    std::stable_sort(merged.begin(), merged.end(), [&](const Option& a, const Option& b) {
        const std::int64_t countA = a.count.value_or(0), countB = b.count.value_or(0);
        if (countA != countB) {
            return countA > countB;
        }
        return order.ordersBefore(a.title, b.title);
    });
    return merged;
}

std::optional<std::string> chipSummary(const std::set<std::string>& chosen,
                                       const std::vector<LibraryFilterOptions::Option>& options) {
    if (chosen.empty()) {
        return std::nullopt;
    }
    std::optional<std::string> first;
    // The order of the options decides which choice is named, not the order of the set: with B
    // before A offered and A, B and C chosen, the text is B's title and " +2".
    for (const auto& option : options) {
        if (chosen.contains(option.value)) {
            first = option.value;
            break;
        }
    }
    if (!first) {
        // None of the chosen values is offered any more: the smallest of them, as it is.
        first = *chosen.begin();
    }
    // Starts as the bare value, which remains when no option supplies a title.
    std::string text = *first;
    for (const auto& option : options) {
        if (option.value == *first) {
            text = option.title;
            break;
        }
    }
    if (chosen.size() > 1) {
        text += " +" + std::to_string(chosen.size() - 1);
    }
    return text;
}

// The network is taken by reference and used after suspension, so it must outlive the load.
Async<LibraryFilterOptions> loadFilterOptions(NetworkService& network) {
    using KorvaneAPI::MyEquipmentQuery;
    using KorvaneAPI::PlacesQuery;
    using Option = LibraryFilterOptions::Option;

    struct Answers {
        std::optional<MyEquipmentQuery::Data> equipment;
        std::optional<PlacesQuery::Data> places;
    };
    // Each child holds its own share of the slots, so their lifetime does not hang on this frame
    // alone.
    auto answers = std::make_shared<Answers>();
    {
        // Both at once; the group's children are cancelled with this load.
        TaskGroup<void> group;
        group.spawn([&network, answers]() -> Async<void> {
            // The slot is filled only once the fetch has returned, so an empty slot afterwards
            // means that this query failed.
            answers->equipment.emplace(
                co_await network.fetch(MyEquipmentQuery(), GraphQLCachePolicy::networkOnly, false));
        });
        group.spawn([&network, answers]() -> Async<void> {
            answers->places.emplace(
                co_await network.fetch(PlacesQuery(), GraphQLCachePolicy::networkOnly, false));
        });
        // Errors are collected here, not thrown, so one query's failure does not discard the
        // other's answer.
        const auto outcome = co_await group.waitAllKeepingErrors();
        // Cancellation is looked at before the results; otherwise a cancelled load could pass for
        // one with empty lists or for a failed one. Other errors are dropped in the loop below and
        // show only as empty slots.
        checkCancellation();
        for (const std::exception_ptr& error : outcome.errors) {
            if (isCancellation(error)) {
                std::rethrow_exception(error);
            }
        }
    }

    LibraryFilterOptions options;
    if (answers->equipment) {
        const auto me = answers->equipment->me();
        std::vector<Option> cameras, lenses;
        for (const auto& camera : me.cameras()) {
            const std::string model = camera.model();
            // The value stays the bare model, because that is what the filter sends; only the
            // title gains the make, and falls back to the model when none can be composed.
            cameras.push_back(
                {model, composeCameraName(camera.make(), model).value_or(model), camera.imageCount()});
        }
        for (const auto& lens : me.lenses()) {
            lenses.push_back({lens.model(), lens.model(), lens.imageCount()});
        }
        options.cameras = mergeOptions(cameras);
        options.lenses = mergeOptions(lenses);
    }
    if (answers->places) {
        std::vector<Option> places;
        for (const auto& place : answers->places->me().places()) {
            std::string title = place.city();
            if (const std::string country = place.country(); !country.empty()) {
                // "Paris" and "France" give "Paris, France". Without a city the title is the
                // country alone, but the value is then blank and mergeOptions drops the option.
                title += (title.empty() ? "" : ", ") + country;
            }
            places.push_back({place.city(), std::move(title), place.imageCount()});
        }
        options.places = mergeOptions(places);
    } else if (!answers->equipment) {
        // Only with both answers missing is there nothing to offer; a single missing one leaves
        // its lists empty.
        throw UploadErrorText("Couldn't load the filters");
    }
    co_return options;
}

} // namespace korvane
