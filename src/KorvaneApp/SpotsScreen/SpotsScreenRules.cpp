/*
 * Holds the screen's decisions apart from its widgets: the subtitle, what the assistant is given,
 * the outgoing links, the rows of the results menu and the running of a search. The free functions
 * work from their arguments and return an empty optional when there is nothing to offer.
 * SpotsSearch is the part with state: submit filters the map, takes local suggestions, awaits the
 * places and hands both lists to show_. A serial number and a second look at the field's text
 * decide whether a finished search may still be shown.
 */
#include "KorvaneApp/SpotsScreen/SpotsScreenRules.h"

#include "Concurrency/CancellationError.h"
#include "Concurrency/GuiThread.h"
#include "KorvaneApp/Runtime/AppInformation.h"
#include "KorvaneCore/format/DisplayFormat.h"
#include "Text/Locale.h"

#include <QUrl>
#include <QUrlQuery>
#include <cstdio>
#include <set>

namespace korvane {

// Text of blanks alone gives an empty string. For " fox " first is 1 and last is 3, so three
// characters are kept.
std::string trimmedQuery(std::string_view text) {
    const char* blanks = " \t\n\r\v\f";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

std::optional<std::string> spotsSubtitle(const SpotsMapModel& model, const Text::Locale& locale) {
    if (model.failure.get()) {
        return std::nullopt;
    }
    const auto& pins = model.pins.get();
    // Loading hides the count only while there are no pins; during a reload the old pins go on
    // being counted.
    if (model.isLoading.get() && pins.empty()) {
        return std::nullopt;
    }
    // Counted as the map's badges count the same pins.
    if (model.source.get() == SpotsMapSource::shots) {
        std::int64_t total = 0;
        for (const auto& pin : pins) {
            if (std::holds_alternative<SpotPin::Shots>(pin.kind)) {
                total += pin.tally();
            }
        }
        return DisplayFormat::formatPhotoCount(total, locale) + " in view";
    }
    // Totals add up tally(), not the number of pins, since one pin can stand for several spots.
    // With tallies 5, 4 and 3 and only the last passing the filter, the result is "3 of 12 spots
    // in view".
    std::set<std::string> shownIds;
    for (const auto& pin : model.shownPins()) {
        shownIds.insert(pin.id);
    }
    std::int64_t total = 0;
    std::int64_t shown = 0;
    for (const auto& pin : pins) {
        if (std::holds_alternative<SpotPin::Spot>(pin.kind)) {
            total += pin.tally();
            if (shownIds.count(pin.id)) {
                shown += pin.tally();
            }
        }
    }
    if (shown == total) {
        return DisplayFormat::formatCount(total, "spot", std::nullopt, locale) + " in view";
    }
    return locale.groupedInteger(shown) + " of " +
           DisplayFormat::formatCount(total, "spot", std::nullopt, locale) + " in view";
}

std::optional<TobrinHandoff> spotsTobrinHandoff(const std::optional<SpotPin>& pin,
                                                const std::vector<SpotPhotoItem>& photos) {
    if (!pin) {
        return std::nullopt;
    }
    if (const auto* spot = std::get_if<SpotPin::Spot>(&pin->kind)) {
        return TobrinHandoff::spot(spot->id);
    }
    // A shots pin has no id to hand over, so its photos' ids stand in for it; with none loaded
    // there is no hand-off.
    if (std::holds_alternative<SpotPin::Shots>(pin->kind) && !photos.empty()) {
        std::vector<std::string> ids;
        for (const auto& photo : photos) {
            ids.push_back(std::to_string(photo.id));
        }
        return TobrinHandoff::photos(std::move(ids));
    }
    return std::nullopt;
}

// One trailing slash is dropped from the host so that the path doesn't start with two. An empty
// host leaves a link without a scheme, which fails the URL check. isTrustedWebURL is then asked
// about the finished link against the host as configured.
std::optional<std::string> spotWebLink(const std::string& webHost, const std::string& spotId) {
    std::string host = webHost;
    if (!host.empty() && host.back() == '/') {
        host.pop_back();
    }
    const std::string link = host + "/spots/" + spotId;
    const QUrl url(QString::fromStdString(link), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
        return std::nullopt;
    }
    if (!isTrustedWebURL(link, webHost)) {
        return std::nullopt;
    }
    return link;
}

// Yields nothing unless the base is a valid https address. setQuery replaces a query the base
// already had, and the name is percent-encoded when the URL is written out.
std::optional<std::string> mapsLink(const std::string& base, GeoPoint at, const std::string& name) {
    QUrl url(QString::fromStdString(base), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != "https") {
        return std::nullopt;
    }
    char ll[64];
    std::snprintf(ll, sizeof ll, "%.6f,%.6f", at.latitude, at.longitude);
    QUrlQuery query;
    query.addQueryItem("ll", QString::fromLatin1(ll));
    query.addQueryItem("q", QString::fromStdString(name.empty() ? std::string("Dropped Pin") : name));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded).toStdString();
}

namespace {
SpotsResultItem resultItem(SpotsResultItem::Kind kind, std::string title = {}) {
    SpotsResultItem item;
    item.kind = kind;
    item.title = std::move(title);
    return item;
}
} // namespace

// Spots come first, then places, each group under its own header, with a separator only when both
// are there. Two spots and one place make six items. The list is never empty: with no matches it
// holds one disabled line.
std::vector<SpotsResultItem> spotsResultItems(const std::vector<SpotPin>& spots,
                                              const std::vector<PlaceResult>& places,
                                              const std::string& fieldText, const Text::Locale& locale) {
    std::vector<SpotsResultItem> items;
    if (!spots.empty()) {
        items.push_back(resultItem(SpotsResultItem::Kind::header, "Spots in view"));
        for (const auto& pin : spots) {
            SpotsResultItem item = resultItem(SpotsResultItem::Kind::spot, pin.title);
            item.subtitle = DisplayFormat::formatPhotoCount(pin.photoCount, locale);
            item.symbol =
                std::holds_alternative<SpotPin::Shots>(pin.kind) ? "photo.on.rectangle" : "mappin.circle";
            item.spotId = pin.id;
            items.push_back(std::move(item));
        }
    }
    if (!places.empty()) {
        if (!spots.empty()) {
            items.push_back(resultItem(SpotsResultItem::Kind::separator));
        }
        items.push_back(resultItem(SpotsResultItem::Kind::header, "Places"));
        for (const auto& place : places) {
            SpotsResultItem item =
                resultItem(SpotsResultItem::Kind::place, place.name.empty() ? fieldText : place.name);
            item.subtitle = place.area;
            item.symbol = "mappin";
            item.coordinate = place.coordinate;
            items.push_back(std::move(item));
        }
    }
    if (items.empty()) {
        SpotsResultItem nothing = resultItem(SpotsResultItem::Kind::nothing, "No spots or places found");
        nothing.enabled = false;
        items.push_back(std::move(nothing));
    }
    return items;
}

SpotsSearch::SpotsSearch(std::shared_ptr<SpotsMapModel> model, std::shared_ptr<PlaceSearch> places,
                         std::function<std::string()> fieldText, std::function<GeoBounds()> region, Show show)
    : model_(std::move(model))
    , places_(std::move(places))
    , fieldText_(std::move(fieldText))
    , region_(std::move(region))
    , show_(std::move(show)) {}

// The map is filtered even for blank text, which starts no lookup. Suggestions are taken now, so
// the menu shows the spots that matched at the time of Return.
void SpotsSearch::submit(const std::string& typed) {
    const std::string query = trimmedQuery(typed);
    model_->filter.set(typed);
    if (query.empty()) {
        return;
    }
    auto spots = model_->suggestions(query, 5);
    if (search_) {
        search_->cancel();
    }
    // Cancelling may come too late for a lookup that has already finished, so the serial also
    // marks older searches as out of date.
    const int serial = ++serial_;
    ++started_;
    auto places = places_;
    const GeoBounds region = region_();
    search_ = lifetime_.spawn([this, serial, query, spots, places, region]() -> Async<void> {
        std::vector<PlaceResult> found;
        try {
            if (places) {
                found = co_await places->search(query, region);
            }
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
            found.clear(); // offline: no places
        }
        // Both sides are trimmed: after a search for "oslo", a space added to the field keeps the
        // results, while deleting a letter discards them.
        if (serial != serial_ || trimmedQuery(fieldText_()) != query) {
            co_return;
        }
        if (found.size() > 6) {
            found.resize(6);
        }
        show_(spots, found);
    });
}

} // namespace korvane
